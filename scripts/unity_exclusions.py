#!/usr/bin/env python3
"""Lists the sources that must be compiled on their own in a batched (unity) build.

A batch compiles several .cpp files as one translation unit, so two files that define
the same file-local name (in an anonymous namespace or `static` at file scope) clash,
and a file-scope `#define` or `using namespace` leaks into the files after it. Such
files are printed, one absolute path a line, and the build leaves them out of the
batches. The scan is textual and errs towards leaving a file out.

    unity_exclusions.py FILE...
    unity_exclusions.py --self-test
"""
import collections
import re
import sys

# A declaration at the start of a line: the declared name is the last word before
# "(", "=", "[", "{", ";" or ":" (a type, function, variable or constant).
DECLARATION = re.compile(
    r"^(?:template\s*<[^>]*>\s*)?(?:static\s+|constexpr\s+|consteval\s+|const\s+|inline\s+"
    r"|thread_local\s+|\[\[\w+\]\]\s+)*"
    r"(?:(?:struct|class|enum\s+class|enum|union|using)\s+(?P<type>\w+)"
    r"|[\w:<>,\*&\s]*?\b(?P<name>\w+)\s*(?:\(|=|\[|\{|;))")
LOGGING_CATEGORY = re.compile(r"^\s*(?:Q_LOGGING_CATEGORY|Q_STATIC_LOGGING_CATEGORY)\s*\(\s*(\w+)")
NOT_NAMES = {"if", "for", "while", "switch", "return", "operator", "static_assert", "const",
             "int", "bool", "void", "auto", "char", "double", "float", "long", "unsigned",
             "Q_LOGGING_CATEGORY", "Q_DECLARE_METATYPE", "namespace"}


def strip_literals(text):
    """The text with comments, string and character literals blanked (braces inside them
    do not count)."""
    text = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', '""', text)
    pattern = re.compile(r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
    return pattern.sub(lambda m: "\n" * m.group(0).count("\n") if m.group(0).startswith("/") else '""', text)


def file_local_names(text):
    """Names a file defines for itself, and whether it leaks a macro or a using-directive."""
    names = set()
    leaks = False
    defined = set()
    undefined = set()
    scopes = []  # one entry per open brace: "anonymous", "namespace" or "block"
    for line in strip_literals(text).split("\n"):
        stripped = line.rstrip()
        macro = re.match(r"^\s*#\s*define\s+(\w+)", stripped)
        if macro:
            defined.add(macro.group(1))
            continue
        unmacro = re.match(r"^\s*#\s*undef\s+(\w+)", stripped)
        if unmacro:
            undefined.add(unmacro.group(1))
            continue
        if stripped.lstrip().startswith("#"):
            continue
        at_namespace_scope = all(scope != "block" for scope in scopes)
        in_anonymous = "anonymous" in scopes
        if at_namespace_scope:
            if re.match(r"^\s*using\s+namespace\b", stripped):
                leaks = True
            category = LOGGING_CATEGORY.match(stripped)
            if category:
                names.add(category.group(1))
            elif in_anonymous or re.match(r"^\s*static\s", stripped):
                match = DECLARATION.match(stripped.lstrip())
                if match:
                    name = match.group("type") or match.group("name")
                    if name and name not in NOT_NAMES:
                        names.add(name)
        for match in re.finditer(r"\bnamespace\s*(\w*)\s*\{|[{}]", stripped):
            token = match.group(0)
            if token == "}":
                if scopes:
                    scopes.pop()
            elif token == "{":
                scopes.append("block")
            else:
                scopes.append("namespace" if match.group(1) else "anonymous")
    if defined - undefined:
        leaks = True
    return names, leaks


def exclusions(paths):
    owners = collections.defaultdict(set)
    excluded = set()
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as source:
            names, leaks = file_local_names(source.read())
        if leaks:
            excluded.add(path)
        for name in names:
            owners[name].add(path)
    for files in owners.values():
        if len(files) > 1:
            excluded.update(files)
    return sorted(excluded)


def self_test():
    a = "namespace {\nconstexpr Row kRows[] = {};\nQString quoted(const QString &s) { return s; }\n}\n"
    b = "namespace {\nstruct Row {};\nconstexpr Row kRows[] = {};\n}\nstatic int counter = 0;\n"
    c = "#define LOCAL 1\nint f() { return LOCAL; }\n"
    d = "#define LOCAL 1\nint g() { return LOCAL; }\n#undef LOCAL\nnamespace {\nint other() { return 2; }\n}\n"
    assert file_local_names(a) == ({"kRows", "quoted"}, False), file_local_names(a)
    assert file_local_names(b) == ({"Row", "kRows", "counter"}, False), file_local_names(b)
    assert file_local_names(c)[1] is True
    assert file_local_names(d) == ({"other"}, False), file_local_names(d)
    assert file_local_names("using namespace std;\n")[1] is True
    assert file_local_names("Q_LOGGING_CATEGORY(lcAuth, \"Auth\")\n")[0] == {"lcAuth"}
    print("unity_exclusions self-test passed")


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        self_test()
    else:
        print("\n".join(exclusions(sys.argv[1:])))
