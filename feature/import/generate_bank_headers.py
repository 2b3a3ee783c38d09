#!/usr/bin/env python3
"""Turns bank-headers.tsv into a C++ table of (header, role, rank, banks), in file order."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402

ROLES = {"date", "amount", "debit", "credit", "balance", "currency", "counterparty", "counterpartyAccount",
         "communication", "transactionType", "account", "ignore"}
# The banks the "where" column may name (BankHeaderTable.cpp gives six of them a bank source).
BANKS = {"KBC", "BNP Paribas Fortis", "Belfius", "ING", "Argenta", "Crelan", "Beobank", "Keytrade"}


def banks_of(where):
    """The banks of a "where" cell: comma-separated names, each perhaps with a remark in
    brackets after it."""
    names = [name.strip() for name in re.sub(r"\([^)]*\)", "", where).split(",")]
    return [name for name in names if name]


def main(source, target):
    seen = set()
    lines = ['// Generated from bank-headers.tsv; do not edit.\n', 'static const BankHeaderRow bankHeaderRows[] = {\n']
    for number, parts in tsv_rows(source):
        if len(parts) != 4:
            sys.exit('%s:%d: expected "header<TAB>role<TAB>rank<TAB>where"' % (source, number))
        header, role, rank, where = parts
        if header != header.strip().lower() or not header:
            sys.exit('%s:%d: a header is written lower case, without blanks at its ends' % (source, number))
        if header in seen:
            sys.exit('%s:%d: header repeated' % (source, number))
        if role not in ROLES:
            sys.exit('%s:%d: unknown role %r' % (source, number, role))
        if not rank.isdigit() or int(rank) < 1:
            sys.exit('%s:%d: rank must be a whole number from 1' % (source, number))
        banks = banks_of(where)
        unknown = [name for name in banks if name not in BANKS]
        if not banks or unknown:
            sys.exit('%s:%d: "where" names no bank it knows: %r' % (source, number, unknown or where))
        seen.add(header)
        lines.append('    {%s, %s, %d, %s},\n' % (utf16_literal(header), utf16_literal(role), int(rank),
                                                   utf16_literal(",".join(banks))))
    lines.append('};\n')
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
