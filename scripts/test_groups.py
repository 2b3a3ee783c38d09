#!/usr/bin/env python3
"""Lists the test files that must keep a program of their own instead of joining their
folder's shared test library.

A test file joins when its main comes from Qt Test's QTEST_MAIN, QTEST_GUILESS_MAIN or
QTEST_APPLESS_MAIN (the build turns that into a registration). It stays alone when it
writes its own main(), or when it defines, outside an anonymous namespace, a class or a
function that another file of the same folder defines too: in one library the two would
be one (a link error at best, a silent mix of the two at worst). The scan is textual and
errs towards leaving a file alone.

    test_groups.py FILE...       (prints the files that stay alone, one a line)
    test_groups.py --self-test
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import lines_with_scopes, strip_literals  # noqa: E402

TEST_MAIN = re.compile(r"^\s*QTEST_(?:GUILESS_|APPLESS_)?MAIN\s*\(", re.M)
OWN_MAIN = re.compile(r"\bint\s+main\s*\(")
TYPE = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum\s+class|enum\s+struct|enum)"
                  r"\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?:[:{]|$)")
# A function defined at namespace scope: "...name(" at the start of a line, not static.
FUNCTION = re.compile(r"^(?!\s*(?:static|return|if|for|while|switch|using|typedef|Q_\w+|QTEST_\w+)\b)"
                      r"[\w:<>,\*&\s]*?\b((?:\w+::)*~?\w+)\s*\(")


def shared_names(text):
    """Classes and functions a file defines where another file's would be the same one."""
    names = set()
    for line, scopes in lines_with_scopes(text):
        if line.lstrip().startswith("#") or any(scope != "namespace" for scope in scopes):
            continue
        match = TYPE.match(line)
        if match and not line.rstrip().endswith(";"):
            names.add(match.group(1))
        else:
            match = FUNCTION.match(line)
            if match and not re.search(r"\)\s*(?:const\s*)?;\s*$", line) and "=" not in line.split("(")[0]:
                names.add(match.group(1))
    return names


def alone(paths):
    owners = collections.defaultdict(set)
    excluded = set()
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        code = strip_literals(text)
        if not TEST_MAIN.search(code) or OWN_MAIN.search(code):
            excluded.add(path)
            continue
        folder = os.path.dirname(path)
        for name in shared_names(text):
            owners[(folder, name)].add(path)
    for files in owners.values():
        if len(files) > 1:
            excluded.update(files)
    return sorted(excluded)


def self_test():
    a = ("namespace {\nstruct Row { int x; };\nint helper() { return 1; }\n}\n"
         "class TestA : public QObject\n{\n    Q_OBJECT\nprivate Q_SLOTS:\n    void one()\n    {\n    }\n};\n"
         "static int counter() { return 0; }\nQTEST_GUILESS_MAIN(TestA)\n")
    assert shared_names(a) == {"TestA"}, shared_names(a)
    b = "struct Fixture\n{\n    int x;\n};\nQString label(int n)\n{\n    return {};\n}\nclass Later;\n"
    assert shared_names(b) == {"Fixture", "label"}, shared_names(b)
    c = "namespace QTest {\ntemplate<> char *toString(const Decimal &d)\n{\n    return nullptr;\n}\n}\n"
    assert shared_names(c) == {"toString"}, shared_names(c)
    d = "void declared(int);\nconst QString kName = text(1);\nQTEST_MAIN(TestD)\n"
    assert shared_names(d) == set(), shared_names(d)
    print("test_groups self-test passed")


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        self_test()
    else:
        print("\n".join(alone(sys.argv[1:])))
