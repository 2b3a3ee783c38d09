#!/usr/bin/env python3
"""Puts the sources of a target into batches for a batched (unity) build.

A batch compiles several .cpp files as one translation unit, so two files that define
the same file-local name (in an anonymous namespace, `static` at file scope, a logging
category, a Q_DECLARE_METATYPE) must not share a batch, and a file-scope `#define` or
`using namespace` leaks into the files after it. Files are taken in path order (files of
one folder share most headers) and each goes into the first batch that has room and none
of its names; a file with a `using namespace` only joins files with the same ones, and a
file that defines a macro is compiled alone. Prints "batch<TAB>path" for every batched
file; a file not printed is compiled alone. The scan is textual and errs towards keeping
files apart.

    unity_groups.py [--size N] FILE...
    unity_groups.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import lines_with_scopes  # noqa: E402

# A declaration at the start of a line: the declared name is the last word before
# "(", "=", "[", "{", ";" or ":" (a type, function, variable or constant).
DECLARATION = re.compile(
    r"^(?:template\s*<[^>]*>\s*)?(?:static\s+|constexpr\s+|consteval\s+|const\s+|inline\s+"
    r"|thread_local\s+|\[\[\w+\]\]\s+)*"
    r"(?:(?:struct|class|enum\s+class|enum|union|using)\s+(?P<type>\w+)"
    r"|[\w:<>,\*&\s]*?\b(?P<name>\w+)\s*(?:\(|=|\[|\{|;))")
LOGGING_CATEGORY = re.compile(r"^\s*(?:Q_LOGGING_CATEGORY|Q_STATIC_LOGGING_CATEGORY)\s*\(\s*(\w+)")
METATYPE = re.compile(r"^\s*Q_DECLARE_METATYPE\s*\((.*)\)\s*;?\s*$")
USING_NAMESPACE = re.compile(r"^\s*using\s+namespace\s+([\w:]+)\s*;")
NOT_NAMES = {"if", "for", "while", "switch", "return", "operator", "static_assert", "const",
             "int", "bool", "void", "auto", "char", "double", "float", "long", "unsigned",
             "Q_LOGGING_CATEGORY", "Q_DECLARE_METATYPE", "namespace"}


def scan(text):
    """(names the file defines for itself, its using-directives, whether it defines a macro)."""
    names = set()
    usings = set()
    defined = set()
    undefined = set()
    for line, scopes in lines_with_scopes(text):
        stripped = line.rstrip()
        macro = re.match(r"^\s*#\s*define\s+(\w+)", stripped)
        if macro:
            defined.add(macro.group(1))
            continue
        unmacro = re.match(r"^\s*#\s*undef\s+(\w+)", stripped)
        if unmacro:
            undefined.add(unmacro.group(1))
            continue
        if stripped.lstrip().startswith("#") or "block" in scopes:
            continue
        using = USING_NAMESPACE.match(stripped)
        if using:
            usings.add(using.group(1))
            continue
        category = LOGGING_CATEGORY.match(stripped)
        metatype = METATYPE.match(stripped)
        if category:
            names.add(category.group(1))
        elif metatype:
            names.add("Q_DECLARE_METATYPE(" + re.sub(r"\s+", "", metatype.group(1)) + ")")
        elif "anonymous" in scopes or re.match(r"^\s*static\s", stripped):
            match = DECLARATION.match(stripped.lstrip())
            if match:
                name = match.group("type") or match.group("name")
                if name and name not in NOT_NAMES:
                    names.add(name)
    return names, frozenset(usings), bool(defined - undefined)


def batches(paths, size=12):
    """{path: batch number} for the files that join a batch; the others stay alone."""
    open_batches = []  # [files, names, usings]
    for path in sorted(paths):
        with open(path, encoding="utf-8", errors="replace") as source:
            names, usings, macros = scan(source.read())
        if macros:
            continue
        for batch in open_batches:
            if len(batch[0]) < size and batch[2] == usings and not batch[1] & names:
                batch[0].append(path)
                batch[1].update(names)
                break
        else:
            open_batches.append([[path], set(names), usings])
    return {path: number for number, batch in enumerate(open_batches) if len(batch[0]) > 1
            for path in batch[0]}


def self_test():
    import tempfile
    a = "namespace {\nconstexpr Row kRows[] = {};\nQString quoted(const QString &s) { return s; }\n}\n"
    b = "namespace {\nstruct Row {};\nconstexpr Row kRows[] = {};\n}\nstatic int counter = 0;\n"
    c = "#define LOCAL 1\nint f() { return LOCAL; }\n"
    d = "#define LOCAL 1\nint g() { return LOCAL; }\n#undef LOCAL\nnamespace {\nint other() { return 2; }\n}\n"
    assert scan(a) == ({"kRows", "quoted"}, frozenset(), False), scan(a)
    assert scan(b) == ({"Row", "kRows", "counter"}, frozenset(), False), scan(b)
    assert scan(c)[2] is True
    assert scan(d) == ({"other"}, frozenset(), False), scan(d)
    assert scan("using namespace std;\n")[1] == {"std"}
    assert scan("Q_LOGGING_CATEGORY(lcAuth, \"Auth\")\n")[0] == {"lcAuth"}
    assert scan("Q_DECLARE_METATYPE(std::optional<int>)\n")[0] == {"Q_DECLARE_METATYPE(std::optional<int>)"}
    assert scan("void f()\n{\n    static int inside = 0;\n}\n")[0] == set()
    files = {"a.cpp": a, "b.cpp": b, "c.cpp": c, "d.cpp": d, "e.cpp": "int e() { return 5; }\n",
             "u1.cpp": "using namespace t;\n", "u2.cpp": "using namespace t;\n", "v.cpp": "using namespace v;\n"}
    with tempfile.TemporaryDirectory() as folder:
        paths = {}
        for name, text in files.items():
            paths[name] = os.path.join(folder, name)
            with open(paths[name], "w") as out:
                out.write(text)
        got = batches(paths.values(), size=3)
        number = {name[:-4]: got.get(path) for name, path in paths.items()}
        # a and b share kRows; c leaks a macro; u1 and u2 share their directive, v has its own.
        assert number["a"] is not None and number["a"] == number["d"] == number["e"], number
        assert number["b"] is None and number["c"] is None and number["v"] is None, number
        assert number["u1"] == number["u2"] is not None and number["u1"] != number["a"], number
        assert number["a"] != number.get("b"), number
    print("unity_groups self-test passed")


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments == ["--self-test"]:
        self_test()
    else:
        size = 12
        if arguments[:1] == ["--size"]:
            size = int(arguments[1])
            arguments = arguments[2:]
        for path, number in sorted(batches(arguments, size).items()):
            print(f"{number}\t{path}")
