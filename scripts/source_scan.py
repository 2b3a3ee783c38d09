"""The textual scan of C++ sources that the build's grouping scripts share
(unity_groups.py, test_groups.py): literals and comments blanked, and each line with the
braces open before it. Errs towards seeing too much, never too little."""
import re

_LITERALS = re.compile(r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
_SCOPE = re.compile(r"\bnamespace\s*(\w*)\s*\{|[{}]")


def strip_literals(text):
    """The text with comments, string and character literals blanked (braces inside them
    do not count); line numbers stay."""
    text = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', '""', text)
    return _LITERALS.sub(lambda m: "\n" * m.group(0).count("\n") if m.group(0).startswith("/") else '""', text)


def lines_with_scopes(text):
    """Yields (line, scopes) for each line of the stripped text, where scopes lists the
    braces open before the line, outermost first: "anonymous", "namespace" or "block"."""
    scopes = []
    for line in strip_literals(text).split("\n"):
        yield line, tuple(scopes)
        if line.lstrip().startswith("#"):
            continue
        for match in _SCOPE.finditer(line):
            token = match.group(0)
            if token == "}":
                if scopes:
                    scopes.pop()
            elif token == "{":
                scopes.append("block")
            else:
                scopes.append("namespace" if match.group(1) else "anonymous")
