#pragma once

#include "categorization/KeywordMatcher.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <vector>

// The rule for payment wording in the keyword categoriser, built once from the
// generated tables. Words that only say how the money moved ("overschrijving",
// "virement") never decide a category on their own; some keywords decide only beside
// a companion word ("bancontact" beside "geldopname"); direct-debit boilerplate
// ("Schuldeiser", "référence du mandat") is not searched at all. Immutable; safe
// from any thread.
class PaymentWording
{
public:
    using ListSet = KeywordMatcher::ListSet;

    // What a keyword hit is worth.
    static constexpr int decides = -1;   // an ordinary keyword
    static constexpr int movement = -2;  // payment wording: the list matched, but on wording alone
    // Any other value r >= 0: decides only where companion rule r's words stand.

    // The lists that a text's hits matched through deciding keywords, and through wording only.
    struct Matched
    {
        ListSet decided;
        ListSet wordingOnly;
    };

    static const PaymentWording &instance();

    // The prepared text with the boilerplate blanked out, positions kept.
    QString searchable(QStringView preparedText) const;
    // The same, changing a text of its own in place instead of copying it.
    QString searchable(QString &&preparedText) const;
    // The companion rules with a companion word in one of the searchable texts.
    ListSet companionsIn(std::initializer_list<QStringView> searchableTexts) const;
    // The worth of each keyword of `matcher`, by its index.
    std::vector<int> roles(const KeywordMatcher &matcher) const;
    // Adds the lists of one hit of keyword `keyword` of `matcher`.
    static void add(Matched &matched, const KeywordMatcher &matcher, const std::vector<int> &roles, int keyword,
                    const ListSet &companions);

    // The highest confidence of an answer that rests on wording alone.
    float confidence() const;

private:
    PaymentWording();

    KeywordMatcher m_boilerplate;
    KeywordMatcher m_companions;  // list r: the companion words of rule r
};
