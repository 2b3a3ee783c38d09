/*
 * Finds fixed keywords in prepared text under word-boundary limits that depend on the keyword's
 * length. limitsOf() decides those limits for both ways of searching: occursIn() tests one keyword
 * directly, while the constructor builds an index that forEachHit() walks once per text. The index
 * groups keywords by first character, then by whether they may start inside a word, then by second
 * character, so few are compared at each position. Texts must go through prepared() first, and
 * keywords must be in the same form, because the comparison is exact.
 */
#include "categorization/KeywordMatcher.h"

#include "categorization/KeywordTables.h"

#include <QSet>

#include <algorithm>

namespace {

// Marks count as word characters so that a combining accent does not end the word it stands in.
// Among ASCII characters only letters and digits count; "_" and "-" are boundaries.
bool isWordCodePoint(char32_t c)
{
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Whether the character ending just before `index` is a word character.
bool wordBefore(QStringView text, qsizetype index)
{
    if (index <= 0)
        return false;
    const QChar c = text[index - 1];
    if (c.unicode() < 128)
        return isWordCodePoint(c.unicode());
    // A character beyond the 16-bit range takes two units, and its class is only known from the
    // pair. An unpaired half falls through and is no word character.
    if (c.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return isWordCodePoint(QChar::surrogateToUcs4(text[index - 2], c));
    return isWordCodePoint(c.unicode());
}

// Whether the character starting at `index` is a word character.
bool wordAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return false;
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return isWordCodePoint(QChar::surrogateToUcs4(c, text[index + 1]));
    return isWordCodePoint(c.unicode());
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

struct Limits
{
    bool startAtWord;  // may not start inside a word
    bool endAtWord;    // may not end inside a word
};

const QSet<QString> &wholeWordKeywords()
{
    static const QSet<QString> keywords = [] {
        QSet<QString> result;
        for (const char16_t *text : wholeWordKeywordTexts)
            result.insert(QString::fromUtf16(text));
        return result;
    }();
    return keywords;
}

// A limit only applies at an end of the keyword that is itself a word character.
Limits limitsOf(QStringView keyword)
{
    // Trailing blanks are left out of the length only. "gas " counts as three characters and so
    // falls under the whole-word rule, but its last character is a blank, so wordLast is false and
    // just the start is limited.
    qsizetype length = keyword.size();
    while (length > 0 && keyword[length - 1] == u' ')
        --length;
    const bool wordFirst = wordAt(keyword, 0);
    const bool wordLast = wordBefore(keyword, keyword.size());
    if (length <= wholeWordLength || wholeWordKeywords().contains(keyword.toString()))
        return {wordFirst, wordLast};
    if (length <= wordStartLength)
        return {wordFirst, false};
    return {false, false};
}

bool fitsAt(QStringView text, qsizetype at, QStringView keyword, Limits limits)
{
    // The size test must come first, since sliced() may not reach past the end of the text.
    if (text.size() - at < keyword.size() || text.sliced(at, keyword.size()) != keyword)
        return false;
    if (limits.startAtWord && wordBefore(text, at))
        return false;
    if (limits.endAtWord && wordAt(text, at + keyword.size()))
        return false;
    return true;
}

} // namespace

QString KeywordMatcher::prepared(QStringView text)
{
    // ASCII text (the most of it) lowers letter by letter and is already composed.
    if (isAscii(text)) {
        QString lowered(text.size(), Qt::Uninitialized);
        QChar *out = lowered.data();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
        return lowered;
    }
    // Lowering can change the length ("İ" becomes "i" and a combining dot), so hit positions refer
    // to the prepared text and not to the original.
    QString lowered = text.toString().toLower();
    // Tested again because lowering can turn a text into pure ASCII, as the Kelvin sign becomes
    // "k"; composing would then change nothing.
    if (!isAscii(lowered))
        lowered = lowered.normalized(QString::NormalizationForm_C);
    return lowered;
}

bool KeywordMatcher::occursIn(QStringView preparedText, QStringView keyword)
{
    // The index differs here: an empty keyword is skipped there and never gives a hit.
    if (keyword.isEmpty())
        return true;
    const Limits limits = limitsOf(keyword);
    // The search goes on after an occurrence that breaks a limit, since a later one may fit: in
    // "rekening eni" the "eni" at 3 follows a letter and is refused, the one at 9 matches.
    // Stepping by one character also finds overlapping occurrences.
    for (qsizetype at = preparedText.indexOf(keyword); at >= 0; at = preparedText.indexOf(keyword, at + 1)) {
        if (fitsAt(preparedText, at, keyword, limits))
            return true;
    }
    return false;
}

KeywordMatcher::KeywordMatcher(const QList<QStringList> &lists)
{
    Q_ASSERT(lists.size() <= maxLists);
    // Gives each distinct keyword one index, in order of first appearance, and collects the lists
    // it is in. The lists {a, b} and {b} give keywords a and b, with bits 0 and 1 both set for b.
    // m_listsOf runs parallel to m_keywords.
    QHash<QString, int> known;
    for (qsizetype list = 0; list < lists.size(); ++list) {
        for (const QString &keyword : lists[list]) {
            auto found = known.constFind(keyword);
            int index;
            if (found == known.cend()) {
                index = int(m_keywords.size());
                known.insert(keyword, index);
                m_keywords.append(keyword);
                m_listsOf.emplace_back();
            } else {
                index = *found;
            }
            m_listsOf[size_t(index)].set(size_t(list));
        }
    }
    for (int index = 0; index < m_keywords.size(); ++index) {
        const QString &keyword = m_keywords[index];
        if (keyword.isEmpty())
            continue;  // matches every text; no fixed list holds one
        const Limits limits = limitsOf(keyword);
        // Entry numbers and keyword numbers can differ because empty keywords get no entry; the
        // entry therefore carries its keyword's index. Its `chars` points into the string held by
        // m_keywords, which must stay unchanged as long as the entries are used.
        const int entry = int(m_entries.size());
        m_entries.push_back({reinterpret_cast<const char16_t *>(keyword.constData()), keyword.size(), index,
                             limits.endAtWord});
        const char16_t first = keyword[0].unicode();
        Bucket &target = first < 128 ? m_ascii[first] : m_other[first];
        const auto add = [&](Candidates &candidates) {
            if (keyword.size() == 1)
                candidates.single.push_back(entry);
            else
                candidates.bySecond.emplace_back(keyword[1].unicode(), entry);
        };
        // A keyword that may start inside a word is put in both lists, so a search reads just one
        // of them per position and has the start limit settled by that choice. "gas" goes into
        // atWordStart only, "verzekering" into both.
        add(target.atWordStart);
        if (!limits.startAtWord)
            add(target.inWord);
    }
    const auto sortCandidates = [](Candidates &candidates) {
        std::vector<std::pair<char16_t, int>> &entries = candidates.bySecond;
        std::sort(entries.begin(), entries.end());
        Q_ASSERT(entries.size() < 0xFFFF);
        for (char16_t c = 0; c <= 128; ++c) {
            // Real entry numbers begin at 0, so the pair with -1 sorts before all entries of
            // character c and finds the first of them. With second characters a, a, n the starts
            // are 0 for "a", 2 for "b" to "n" and 3 from "o" up to [128].
            candidates.asciiStart[c] = quint16(
                std::lower_bound(entries.begin(), entries.end(), std::pair<char16_t, int>(c, -1)) - entries.begin());
        }
    };
    const auto sortBucket = [&](Bucket &bucket) {
        sortCandidates(bucket.atWordStart);
        sortCandidates(bucket.inWord);
    };
    for (Bucket &bucket : m_ascii)
        sortBucket(bucket);
    for (Bucket &bucket : m_other)
        sortBucket(bucket);
}

// Null only for a first character beyond ASCII that no keyword has; an ASCII one always has a
// bucket, though it may be empty.
const KeywordMatcher::Bucket *KeywordMatcher::bucket(char16_t first) const
{
    if (first < 128)
        return &m_ascii[first];
    auto found = m_other.constFind(first);
    return found == m_other.cend() ? nullptr : &*found;
}

// Whether the character ending just before `index` (at least 1) is a word character,
// without a call for an ASCII one.
static inline bool wordBeforeFast(QStringView text, qsizetype index)
{
    const char16_t c = text.utf16()[index - 1];
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    return wordBefore(text, index);
}

static inline bool wordAtFast(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return false;
    const char16_t c = text.utf16()[index];
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    return wordAt(text, index);
}

// Calls visit(keyword, start, end) for every match, overlapping ones included. Starts ascend; at
// one start the one-character keyword comes first and the rest follow in entry order, not by
// length.
template<typename Visit>
void KeywordMatcher::forEachHit(QStringView text, Visit &&visit) const
{
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t first = chars[at];
        const Bucket *candidates = first < 128 ? &m_ascii[first] : bucket(first);
        if (!candidates)
            continue;
        // The test for at > 0 must come first: wordBeforeFast() reads the character before `at`
        // without checking.
        const Candidates &entries = at > 0 && wordBeforeFast(text, at) ? candidates->inWord : candidates->atWordStart;
        if (entries.single.empty() && entries.bySecond.empty())
            continue;
        const char16_t *here = chars + at;
        for (int e : entries.single) {
            const Entry &entry = m_entries[size_t(e)];
            if (entry.needsEndBoundary && wordAtFast(text, at + 1))
                continue;
            visit(entry.keyword, at, at + 1);
        }
        if (size - at < 2 || entries.bySecond.empty())
            continue;
        // Every entry here shares the first two characters.
        const char16_t second = here[1];
        // An ASCII second character finds its first entry by table; any other is searched for
        // among the entries from [128] on. If no entry has that character, the loop below ends at
        // once.
        auto e = second < 128 ? entries.bySecond.begin() + entries.asciiStart[second]
                              : std::lower_bound(entries.bySecond.begin() + entries.asciiStart[128],
                                                 entries.bySecond.end(), std::pair<char16_t, int>(second, -1));
        for (; e != entries.bySecond.end() && e->first == second; ++e) {
            const Entry &entry = m_entries[size_t(e->second)];
            const qsizetype length = entry.length;
            if (size - at < length)
                continue;
            // Keywords are short: compared here rather than through a library call.
            qsizetype same = 2;
            while (same < length && here[same] == entry.chars[same])
                ++same;
            if (same != length)
                continue;
            if (entry.needsEndBoundary && wordAtFast(text, at + length))
                continue;
            visit(entry.keyword, at, at + length);
        }
    }
}

KeywordMatcher::ListSet KeywordMatcher::matchingLists(QStringView preparedText) const
{
    ListSet lists;
    forEachHit(preparedText, [&](int keyword, qsizetype, qsizetype) { lists |= m_listsOf[size_t(keyword)]; });
    return lists;
}

QList<KeywordMatcher::Hit> KeywordMatcher::hits(QStringView preparedText) const
{
    QList<Hit> found;
    forEachHit(preparedText, [&](int keyword, qsizetype start, qsizetype end) { found.append({keyword, start, end}); });
    return found;
}

// Nothing is cleared first, so a buffer used again must be emptied by the caller.
void KeywordMatcher::appendHits(QStringView preparedText, HitBuffer &out) const
{
    forEachHit(preparedText, [&](int keyword, qsizetype start, qsizetype end) { out.append({keyword, start, end}); });
}
