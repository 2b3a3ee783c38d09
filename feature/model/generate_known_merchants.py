#!/usr/bin/env python3
"""Turns known-merchants.tsv into a C++ table of UTF-16 literals."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402




def main(source, target):
    rows = []
    for number, parts in tsv_rows(source):
        if len(parts) != 2 or not parts[0] or not parts[1]:
            sys.exit('%s:%d: expected "pattern<TAB>display name"' % (source, number))
        if parts[0] != parts[0].lower():
            sys.exit('%s:%d: pattern must be lower case' % (source, number))
        rows.append(parts)
    lines = ['// Generated from known-merchants.tsv; do not edit.\n']
    lines += ['{%s, %s},\n' % (utf16_literal(pattern), utf16_literal(display)) for pattern, display in rows]
    write_if_changed(target, ''.join(lines))

if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
