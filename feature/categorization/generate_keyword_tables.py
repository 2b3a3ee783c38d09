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
    german = data['germanKeywords']['lists']
    specific = data['specificKeywords']['lists']
    belgian = data['belgianKeywords']['lists']
    lists = [dict(entry, own=len(entry['keywords']),
                  keywords=entry['keywords'] + german.get(entry['name'], []) + specific.get(entry['name'], [])
                  + belgian.get(entry['name'], []))
             for entry in data['keywordLists']]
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
    for name in list(german) + list(specific) + list(belgian):
        if name not in known:
            sys.exit('keywords for unknown list ' + name)
    wording = data['paymentWording']
    every_keyword = {k for entry in lists for k in entry['keywords']}
    movement = wording['movementWords']
    rules = wording['companionWords']
    for word in movement + [rule['keyword'] for rule in rules]:
        if word not in every_keyword:
            sys.exit('payment wording that no list holds: ' + word)
    if set(movement) & {rule['keyword'] for rule in rules}:
        sys.exit('a word is both movement wording and in need of a companion')
    matching = data['matching']
    generic = data['genericWords']['words']
    fees = data['feeWording']
    for word in matching['wholeWords'] + generic:
        if word not in every_keyword:
            sys.exit('a matching or generic word that no list holds: ' + word)
    if set(generic) & (set(movement) | {rule['keyword'] for rule in rules}):
        sys.exit('a generic word is also payment wording: ' + ', '.join(set(generic) & set(movement)))
    agreement = data['agreement']
    if not 0.5 <= float(agreement['contradiction']) <= float(agreement['takeOver']) <= 1:
        sys.exit('agreement: contradiction and takeOver must lie from 0.5 to 1, contradiction the lower')
    if not float(agreement['suggested']) < 0.8:
        sys.exit('agreement: a contradicted keyword answer must stay below early acceptance (0.8)')
    for name in ('spending', 'revenue'):
        if not float(data['businessLines'][name]['confidence']) < 0.8:
            sys.exit('businessLines: the %s answer must stay below early acceptance (0.8)' % name)
    if not 0 < matching['wholeWordLength'] < matching['wordStartLength']:
        sys.exit('whole-word length must be positive and below the word-start length')
    by_name = {entry['name']: entry for entry in lists}
    ruled = set()
    for rule in rules:
        place = (rule['keyword'], rule.get('list'))
        if place in ruled or (rule['keyword'], None) in ruled or (rule.get('list') is None and any(
                k == rule['keyword'] for k, _ in ruled)):
            sys.exit('two companion rules for the same place of ' + rule['keyword'])
        ruled.add(place)
        if 'list' in rule and rule['keyword'] not in by_name[rule['list']]['keywords']:
            sys.exit('companion rule for a keyword its list does not hold: ' + rule['keyword'])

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
    header.append('inline constexpr int germanKeywordCount = %d;\n' % sum(len(v) for v in german.values()))
    header.append('inline constexpr int specificKeywordCount = %d;\n' % sum(len(v) for v in specific.values()))
    header.append('inline constexpr int belgianKeywordCount = %d;\n' % sum(len(v) for v in belgian.values()))
    header.append('inline constexpr int movementWordCount = %d;\n' % len(movement))
    header.append('inline constexpr int companionRuleCount = %d;\n' % len(rules))
    header.append('inline constexpr int notSearchedCount = %d;\n' % len(wording['notSearched']))
    header.append('inline constexpr int classifierStopWordCount = %d;\n' % len(wording['notForTheClassifier']))
    header.append('inline constexpr int wholeWordLength = %d;\n' % matching['wholeWordLength'])
    header.append('inline constexpr int wordStartLength = %d;\n' % matching['wordStartLength'])
    header.append('inline constexpr int wholeWordKeywordCount = %d;\n' % len(matching['wholeWords']))
    header.append('inline constexpr int genericWordCount = %d;\n' % len(generic))
    header.append('inline constexpr int feeWordCount = %d;\n' % len(fees['feeWords']))
    header.append('inline constexpr int feeContextCount = %d;\n' % len(fees['contexts']))
    business = data['businessLines']
    header.append('inline constexpr int businessInvoiceWordCount = %d;\n' % len(business['invoiceWords']))
    header.append('inline constexpr int businessFeeWordCount = %d;\n' % len(business['feeWords']))
    header.append('inline constexpr int companyFormCount = %d;\n' % len(business['companyForms']))
    header.append('inline constexpr int householdIncomeCount = %d;\n' % len(business['householdIncome']))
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
    body += ['    {u"%s", %s_keywords, %d, %d},\n' % (e['name'], e['name'], len(e['keywords']), e['own'])
             for e in lists]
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

    body.append('\nconst float paymentWordingConfidence = %s;\n' % cpp_float(wording['confidence']))
    body.append('\nconst char16_t *const movementWordTexts[movementWordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in movement]
    body.append('};\n\n')
    for i, rule in enumerate(rules):
        # An empty array is not C++: a rule without companions gets a null entry.
        words = rule['companions'] or []
        body.append('static const char16_t *const companions_%d[] = {%s};\n'
                    % (i, ', '.join([utf16_literal(w) for w in words] + ['nullptr'])))
    body.append('\nconst CompanionRule companionRules[companionRuleCount] = {\n')
    body += ['    {%s, companions_%d, %d, %s},\n' % (utf16_literal(r['keyword']), i, len(r['companions']),
                                               'KeywordList::' + r['list'] if 'list' in r else 'std::nullopt')
             for i, r in enumerate(rules)]
    body.append('};\n\n')
    body.append('const char16_t *const notSearchedTexts[notSearchedCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in wording['notSearched']]
    body.append('};\n\n')
    body.append('const char16_t *const specificKeywordTexts[specificKeywordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for name in names for k in specific.get(name, [])]
    body.append('};\n\n')
    body.append('const char16_t *const classifierStopWordTexts[classifierStopWordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in wording['notForTheClassifier']]
    body.append('};\n')
    body.append('\nconst char16_t *const wholeWordKeywordTexts[wholeWordKeywordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in matching['wholeWords']]
    body.append('};\n\n')
    body.append('const char16_t *const genericWordTexts[genericWordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in generic]
    body.append('};\n\n')
    body.append('const char16_t *const feeWordTexts[feeWordCount] = {\n')
    body += ['    %s,\n' % utf16_literal(k) for k in fees['feeWords']]
    body.append('};\n\n')
    for i, context in enumerate(fees['contexts']):
        body.append('static const char16_t *const fee_context_%d[] = {%s};\n'
                    % (i, ', '.join(utf16_literal(w) for w in context['words'])))
    body.append('\nconst FeeContext feeContexts[feeContextCount] = {\n')
    body += ['    {fee_context_%d, %d, %d, %s, %s},\n' % (i, len(c['words']), c['wordsBetween'],
                                                  'true' if c['afterFeeOnly'] else 'false',
                                                  subcategory(c['subcategory']))
             for i, c in enumerate(fees['contexts'])]
    body.append('};\n\n')
    body.append('const KeywordAnswer feeAnswer = {TransactionCategory::%s, std::nullopt, %s};\n'
                % (fees['category'], cpp_float(fees['confidence'])))
    body.append('\nconst AgreementRule agreementRule = {%s, %s, %s};\n'
                % (cpp_float(agreement['contradiction']), cpp_float(agreement['takeOver']),
                   cpp_float(agreement['suggested'])))
    for name, key in (('businessSpending', 'spending'), ('businessRevenue', 'revenue')):
        step = business[key]
        body.append('const KeywordAnswer %s = {TransactionCategory::%s, %s, %s};\n'
                    % (name, step['category'], subcategory(step['subcategory']), cpp_float(step['confidence'])))
    for name, key in (('businessInvoiceWordTexts', 'invoiceWords'), ('businessFeeWordTexts', 'feeWords'),
                      ('companyFormTexts', 'companyForms')):
        body.append('\nconst char16_t *const %s[] = {\n' % name)
        body += ['    %s,\n' % utf16_literal(k) for k in business[key]]
        body.append('};\n')
    body.append('\nconst TransactionCategory householdIncomeCategories[householdIncomeCount] = {%s};\n'
                % ', '.join('TransactionCategory::' + c for c in business['householdIncome']))
    write_if_changed(os.path.join(target, 'KeywordTables.cpp'), ''.join(body))


if __name__ == '__main__':
    main()
