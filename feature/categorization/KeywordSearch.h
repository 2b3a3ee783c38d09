#pragma once

#include "categorization/KeywordMatcher.h"

#include <QStringView>
#include <QVarLengthArray>

#include <vector>

class PaymentWording;

// One walk over a text for a keyword index and the payment wording together: what
// PaymentWording::searchable, then PaymentWording::companionsIn and KeywordMatcher::hits
// on the searchable text give, from one index over all their words. The text is walked
// a second time only where it holds boilerplate (blanked out first). Short texts stay
// on the stack. Immutable after construction; safe from any thread.
class KeywordSearch
{
public:
    using Hits = KeywordMatcher::HitBuffer;  // a hit's keyword is its index in the given matcher
    using ListSet = KeywordMatcher::ListSet;
    using Text = QVarLengthArray<char16_t, 256>;

    KeywordSearch(const KeywordMatcher &index, const PaymentWording &wording);

    // KeywordMatcher::prepared of the text, into `out`.
    static void prepare(QStringView text, Text &out);
    // The same of `count` texts joined by one blank.
    static void prepare(const QStringView *texts, qsizetype count, Text &out);
    // Blanks the boilerplate of the prepared text in place, appends the hits of the
    // index's keywords in what is left to `hits` and adds the companion rules with a
    // word in it to `companions`.
    void search(Text &prepared, Hits &hits, ListSet &companions) const;

private:
    KeywordMatcher m_all;
    std::vector<int> m_indexKeyword;       // by keyword of m_all: its index in the given matcher, or -1
    std::vector<ListSet> m_companionRules;  // by keyword of m_all: the companion rules it is a word of
    std::vector<bool> m_boilerplate;        // by keyword of m_all
};
