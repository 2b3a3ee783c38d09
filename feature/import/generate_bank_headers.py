#!/usr/bin/env python3
"""Turns bank-headers.tsv into a C++ table of (header, role, rank), in file order."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402

ROLES = {"date", "amount", "debit", "credit", "balance", "currency", "counterparty", "counterpartyAccount",
         "communication", "transactionType", "account", "ignore"}


def main(source, target):
    seen = set()
    lines = ['// Generated from bank-headers.tsv; do not edit.\n', 'static const BankHeaderRow bankHeaderRows[] = {\n']
    for number, parts in tsv_rows(source):
        if len(parts) != 4:
            sys.exit('%s:%d: expected "header<TAB>role<TAB>rank<TAB>where"' % (source, number))
        header, role, rank, _ = parts
        if header != header.strip().lower() or not header:
            sys.exit('%s:%d: a header is written lower case, without blanks at its ends' % (source, number))
        if header in seen:
            sys.exit('%s:%d: header repeated' % (source, number))
        if role not in ROLES:
            sys.exit('%s:%d: unknown role %r' % (source, number, role))
        if not rank.isdigit() or int(rank) < 1:
            sys.exit('%s:%d: rank must be a whole number from 1' % (source, number))
        seen.add(header)
        lines.append('    {%s, %s, %d},\n' % (utf16_literal(header), utf16_literal(role), int(rank)))
    lines.append('};\n')
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
