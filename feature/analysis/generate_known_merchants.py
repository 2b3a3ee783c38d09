#!/usr/bin/env python3
"""Turns known-merchants.tsv into a C++ table of UTF-16 literals."""
import sys


def literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '\\"':
            out.append('\\' + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append('\\u%04X' % code)
        else:
            out.append('\\U%08X' % code)
    return 'u"' + ''.join(out) + '"'


def main(source, target):
    rows = []
    with open(source, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) != 2 or not parts[0] or not parts[1]:
                sys.exit('%s:%d: expected "pattern<TAB>display name"' % (source, number))
            if parts[0] != parts[0].lower():
                sys.exit('%s:%d: pattern must be lower case' % (source, number))
            rows.append(parts)
    with open(target, 'w', encoding='utf-8') as f:
        f.write('// Generated from known-merchants.tsv; do not edit.\n')
        for pattern, display in rows:
            f.write('{%s, %s},\n' % (literal(pattern), literal(display)))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
