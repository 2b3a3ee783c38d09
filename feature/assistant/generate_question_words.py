#!/usr/bin/env python3
"""Turns question-words.tsv into the C++ table of the on-device answers' question words."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402

LANGUAGES = ("en", "nl", "fr", "de")
INTENTS = ("categorySpending", "breakdown", "biggestExpense", "topMerchants", "monthComparison",
           "incomeAndSavings", "upcomingBills")
KINDS = ("intent", "month", "category", "ignore", "guarded", "before", "spending", "beyond", "future", "command",
         "polite", "where")


def main(source, target):
    seen = set()
    lines = ['// Generated from question-words.tsv; do not edit.\n',
             'static const QuestionWordRow questionWordRows[] = {\n']
    for number, parts in tsv_rows(source):
        if len(parts) != 4 or not all(parts):
            sys.exit('%s:%d: expected "language<TAB>kind<TAB>value<TAB>phrase"' % (source, number))
        language, kind, value, phrase = parts
        if language not in LANGUAGES:
            sys.exit('%s:%d: unknown language %r' % (source, number, language))
        if kind not in KINDS:
            sys.exit('%s:%d: unknown kind %r' % (source, number, kind))
        if phrase != phrase.strip() or phrase != phrase.lower() or '  ' in phrase:
            sys.exit('%s:%d: phrase must be lower case, single-spaced, without blanks at an end' % (source, number))
        if (language, kind, phrase) in seen:
            sys.exit('%s:%d: phrase repeated' % (source, number))
        seen.add((language, kind, phrase))
        intent, months, category = 'none', 0, 'other'
        if kind == 'intent':
            if value not in INTENTS:
                sys.exit('%s:%d: unknown intent %r' % (source, number, value))
            intent = value
        elif kind == 'month':
            if not re.fullmatch(r'[0-9]|1[0-2]', value):
                sys.exit('%s:%d: months back must be 0 to 12' % (source, number))
            months = int(value)
        elif kind == 'category':
            if not re.fullmatch(r'[a-z][A-Za-z]*', value):
                sys.exit('%s:%d: category must be a case name' % (source, number))
            category = value
        elif value != '-':
            sys.exit('%s:%d: this kind takes "-" as its value' % (source, number))
        lines.append('    {%s, QuestionWordKind::%s, QuestionIntent::Kind::%s, %d, TransactionCategory::%s, %s},\n'
                     % (utf16_literal(language), kind, intent, months, category, utf16_literal(phrase)))
    lines.append('};\n')
    write_if_changed(target, ''.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
