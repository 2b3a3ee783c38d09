#!/usr/bin/env python3
"""Turns keywords.json into the keyword categoriser's C++ tables.

Usage: generate_keyword_tables.py keywords.json OUTPUT_DIR

Writes, under OUTPUT_DIR/categorization/:
  KeywordList.h             the list identifiers, in declaration order
  KeywordListMembers.inc    one accessor per list, included in TransactionCategorizer
  KeywordTables.cpp         the keywords, the two chains and the US company keywords
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import utf16_literal, write_if_changed  # noqa: E402




def cpp_float(text):
    float(text)  # fails loudly on a malformed confidence
    return text + 'f'


def subcategory(value):
    return 'TransactionSubcategory::' + value if value else 'std::nullopt'




def main():
    source, out_dir = sys.argv[1], sys.argv[2]
    with open(source, encoding='utf-8') as f:
        data = json.load(f)
    lists = data['keywordLists']
    names = [entry['name'] for entry in lists]
    if len(set(names)) != len(names):
        sys.exit('duplicate list name')
    known = set(names)
    for step in data['incomeChain'] + data['expenseChain']:
        if 'list' in step and step['list'] not in known:
            sys.exit('unknown list ' + step['list'])
    for step in data['expenseChain']:
        if step['texts'] not in ('CD', 'CDM'):
            sys.exit('unknown texts ' + step['texts'])

    target = os.path.join(out_dir, 'categorization')
    os.makedirs(target, exist_ok=True)
    banner = '// Generated from categorization/keywords.json by generate_keyword_tables.py. Do not edit.\n'

    header = [banner, '#pragma once\n\n',
              '// The keyword lists of the keyword categoriser, in declaration order.\n',
              'enum class KeywordList : unsigned char {\n']
    header += ['    %s,\n' % name for name in names]
    header.append('};\n\ninline constexpr int keywordListCount = %d;\n' % len(names))
    header.append('inline constexpr int incomeChainLength = %d;\n' % len(data['incomeChain']))
    header.append('inline constexpr int expenseChainLength = %d;\n' % len(data['expenseChain']))
    header.append('inline constexpr int usCompanyKeywordCount = %d;\n' % len(data['usCompanyKeywords']))
    write_if_changed(os.path.join(target, 'KeywordList.h'), ''.join(header))

    members = [banner]
    members += ['const QStringList &%s() const { return patterns(KeywordList::%s); }\n' % (n, n) for n in names]
    write_if_changed(os.path.join(target, 'KeywordListMembers.inc'), ''.join(members))

    body = [banner, '#include "categorization/KeywordTables.h"\n\n']
    for entry in lists:
        body.append('static const char16_t *const %s_keywords[] = {\n' % entry['name'])
        body += ['    %s,\n' % utf16_literal(k) for k in entry['keywords']]
        body.append('};\n')
    body.append('\nconst KeywordListTable keywordListTables[keywordListCount] = {\n')
    body += ['    {u"%s", %s_keywords, %d},\n' % (e['name'], e['name'], len(e['keywords'])) for e in lists]
    body.append('};\n\n')

    body.append('const IncomeChainStep incomeChain[incomeChainLength] = {\n')
    for step in data['incomeChain']:
        if 'list' in step:
            test = 'KeywordList::%s, nullptr' % step['list']
        else:
            test = 'std::nullopt, %s' % utf16_literal(step['keyword'])
        body.append('    {%s, {TransactionCategory::%s, %s, %s}},\n'
                    % (test, step['category'], subcategory(step['subcategory']), cpp_float(step['confidence'])))
    body.append('};\n\n')
    body.append('const ExpenseChainStep expenseChain[expenseChainLength] = {\n')
    for step in data['expenseChain']:
        body.append('    {KeywordList::%s, %s, {TransactionCategory::%s, %s, %s}},\n'
                    % (step['list'], 'true' if step['texts'] == 'CDM' else 'false', step['category'],
                       subcategory(step['subcategory']), cpp_float(step['confidence'])))
    body.append('};\n\n')
    for name in ('incomeFallback', 'expenseFallback'):
        step = data[name]
        body.append('const KeywordAnswer %s = {TransactionCategory::%s, %s, %s};\n'
                    % (name, step['category'], subcategory(step['subcategory']), cpp_float(step['confidence'])))
    body.append('\nconst char16_t *const usCompanyKeywordTexts[usCompanyKeywordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in data['usCompanyKeywords']]
    body.append('};\n')
    write_if_changed(os.path.join(target, 'KeywordTables.cpp'), ''.join(body))


if __name__ == '__main__':
    main()
