#!/usr/bin/env python3
"""Turns tool-category-keywords.tsv into the C++ keyword table of the spending tools."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402


def main(source, target):
    seen = set()
    lines = ['// Generated from tool-category-keywords.tsv; do not edit.\n',
             'static const ToolKeywordRow toolKeywordRows[] = {\n']
    for number, parts in tsv_rows(source):
        if len(parts) != 2 or not parts[0] or not parts[1]:
            sys.exit('%s:%d: expected "category<TAB>keyword"' % (source, number))
        category, keyword = parts
        if not re.fullmatch(r"[a-z][A-Za-z]*", category):
            sys.exit('%s:%d: category must be a case name' % (source, number))
        if keyword != keyword.strip() or keyword != keyword.lower() or '  ' in keyword:
            sys.exit('%s:%d: keyword must be lower case, single-spaced, without blanks at an end' % (source, number))
        if keyword in seen:
            sys.exit('%s:%d: keyword repeated' % (source, number))
        seen.add(keyword)
        lines.append('    {TransactionCategory::%s, %s},\n' % (category, utf16_literal(keyword)))
    lines.append('};\n')
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
