#!/usr/bin/env python3
"""Turns import-keywords.tsv into C++ word lists, one per list name, in file order."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402


def main(source, target):
    lists = {}
    order = []
    for number, parts in tsv_rows(source):
        if len(parts) != 2 or not parts[0] or not parts[1]:
            sys.exit('%s:%d: expected "list<TAB>entry"' % (source, number))
        name, entry = parts
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", name):
            sys.exit('%s:%d: list name must be a C++ name' % (source, number))
        if entry != entry.strip():
            sys.exit('%s:%d: entry has blanks at an end' % (source, number))
        if name not in lists:
            lists[name] = []
            order.append(name)
        if entry in lists[name]:
            sys.exit('%s:%d: entry repeated in its list' % (source, number))
        lists[name].append(entry)
    lines = ['// Generated from import-keywords.tsv; do not edit.\n']
    for name in order:
        lines.append('static const char16_t *const %s[] = {\n' % name)
        lines += ['    %s,\n' % utf16_literal(entry) for entry in lists[name]]
        lines.append('};\n')
    lines.append('static const ImportKeywordList importKeywordLists[] = {\n')
    lines += ['    {u"%s", %s, std::size(%s)},\n' % (name, name, name) for name in order]
    lines.append('};\n')
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
