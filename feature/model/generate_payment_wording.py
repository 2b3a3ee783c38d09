#!/usr/bin/env python3
"""Turns payment-wording.tsv into a C++ list of UTF-16 literals, longest phrase first."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402


def main(source, target):
    phrases = []
    for number, parts in tsv_rows(source):
        if len(parts) != 2 or not parts[0] or parts[1] not in ("nl", "fr", "de", "en"):
            sys.exit('%s:%d: expected "phrase<TAB>nl|fr|de|en"' % (source, number))
        if parts[0] != parts[0].lower() or parts[0] != parts[0].strip():
            sys.exit('%s:%d: phrase must be lower case and trimmed' % (source, number))
        if parts[0] in phrases:
            sys.exit('%s:%d: phrase listed twice' % (source, number))
        phrases.append(parts[0])
    # The longest that fits must win: "betaling bancontact" before "betaling".
    phrases.sort(key=lambda p: -len(p))
    lines = ['// Generated from payment-wording.tsv; do not edit.\n']
    lines += ['%s,\n' % utf16_literal(p) for p in phrases]
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
