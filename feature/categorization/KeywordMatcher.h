#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <bitset>
#include <vector>

// The one matching rule of the keyword categoriser and the US company test, and
// an index over fixed keyword lists that finds every hit of a text in one pass.
//
// Texts are searched in their prepared form: lower-cased without a locale and
// composed (NFC), so canonically equivalent texts match alike; nothing is
// trimmed, blanks are not collapsed and accents are kept. A keyword matches
// where it occurs as a contiguous part of the text, except that short keywords
// may not match inside unrelated words ("eni" in "rekening", "voo" in
// "voorheffing", "gas" in "vegas"):
// - a keyword of at most four characters, a trailing blank not counted, and one
//   listed as a common part of longer words ("train" of "training"), match whole
//   words only;
// - one of five to seven characters matches only at the start of a word
//   ("markt" not in "mediamarkt");
// - one of eight or more matches anywhere, so it still finds the end of a
//   Dutch compound ("verzekering" in "uitvaartverzekering").
// The lengths and the list are data (keywords.json, "matching").
// A boundary is only required between two word characters (letters, digits,
// marks): a keyword that ends in a blank or in punctuation needs none there.
class KeywordMatcher
{
public:
    static constexpr int maxLists = 128;
    using ListSet = std::bitset<maxLists>;

    struct Hit
    {
        int keyword;   // index into keywords()
        qsizetype start;
        qsizetype end;  // one past the last character
    };

    // The lower-cased, composed form in which texts are searched.
    static QString prepared(QStringView text);
    // Whether `keyword` matches in the prepared text.
    static bool occursIn(QStringView preparedText, QStringView keyword);

    // An index over `lists` (at most maxLists); list i is bit i of a ListSet.
    explicit KeywordMatcher(const QList<QStringList> &lists);

    // The lists with at least one keyword matching in the prepared text.
    ListSet matchingLists(QStringView preparedText) const;
    // Every hit of every keyword in the prepared text, by start position.
    QList<Hit> hits(QStringView preparedText) const;
    // The same hits appended to `out`, which holds a short text's hits without a heap block.
    using HitBuffer = QVarLengthArray<Hit, 32>;
    void appendHits(QStringView preparedText, HitBuffer &out) const;

    const QStringList &keywords() const { return m_keywords; }
    // The lists that hold keyword `keyword`.
    const ListSet &listsOf(int keyword) const { return m_listsOf[size_t(keyword)]; }

private:
    struct Entry
    {
        const char16_t *chars;  // the keyword's characters, held by m_keywords
        qsizetype length;
        int keyword;
        bool needsEndBoundary;
    };
    // The entries of one first character: the one-character keyword, if any, and the
    // others by their second character, so a text position looks at few of them.
    struct Candidates
    {
        std::vector<int> single;
        std::vector<std::pair<char16_t, int>> bySecond;  // sorted by character, then entry
        // Where the entries of each ASCII second character begin in bySecond; [128] is
        // where those beyond ASCII begin.
        std::array<quint16, 129> asciiStart{};
    };
    struct Bucket
    {
        Candidates atWordStart;  // entries that may start at a word start
        Candidates inWord;       // entries that may also start inside a word
    };

    template<typename Visit>
    void forEachHit(QStringView text, Visit &&visit) const;
    const Bucket *bucket(char16_t first) const;

    QStringList m_keywords;
    std::vector<ListSet> m_listsOf;
    std::vector<Entry> m_entries;
    Bucket m_ascii[128];
    QHash<char16_t, Bucket> m_other;
};
