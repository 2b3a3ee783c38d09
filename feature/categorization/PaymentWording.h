#pragma once

#include "categorization/KeywordList.h"
#include "categorization/KeywordMatcher.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The rule for payment wording in the keyword categoriser, built once from the
// generated tables. Words that only say how the money moved ("overschrijving",
// "virement"), and generic words that name a kind of body rather than a trade ("vzw",
// "gemeente"), never decide a category on their own; some keywords decide only beside
// a companion word ("bancontact" beside "geldopname"); direct-debit boilerplate
// ("Schuldeiser", "référence du mandat") is not searched at all. Immutable; safe
// from any thread.
class PaymentWording
{
public:
    using ListSet = KeywordMatcher::ListSet;

    // What a hit of one keyword is worth, list by list.
    struct Role
    {
        ListSet decides;   // the lists for which it decides
        ListSet wording;   // the lists it matches on wording alone
        // Companion rule r and the lists for which the keyword decides only beside r's words.
        std::vector<std::pair<int, ListSet>> companions;
    };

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
    // The worth of each keyword of `matcher`, by its index; `listOf` gives the bit of a
    // keyword list in `matcher`'s list sets (none: the list is not one of them).
    std::vector<Role> roles(const KeywordMatcher &matcher, const std::function<std::optional<int>(KeywordList)> &listOf) const;
    // Adds the lists of one hit of a keyword with role `role`.
    static void add(Matched &matched, const Role &role, const ListSet &companions);

    // The highest confidence of an answer that rests on wording alone.
    float confidence() const;

    // The boilerplate's words (one list), and the companion words (list r: those of rule r).
    const KeywordMatcher &boilerplate() const { return m_boilerplate; }
    const KeywordMatcher &companionWords() const { return m_companions; }

private:
    PaymentWording();

    KeywordMatcher m_boilerplate;
    KeywordMatcher m_companions;  // list r: the companion words of rule r
};
