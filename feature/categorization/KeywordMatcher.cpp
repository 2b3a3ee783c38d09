#include "categorization/KeywordMatcher.h"

#include <cstring>

namespace {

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

// A limit only applies at an end of the keyword that is itself a word character.
Limits limitsOf(QStringView keyword)
{
    qsizetype length = keyword.size();
    while (length > 0 && keyword[length - 1] == u' ')
        --length;
    const bool wordFirst = wordAt(keyword, 0);
    const bool wordLast = wordBefore(keyword, keyword.size());
    if (length <= 4)
        return {wordFirst, wordLast};
    if (length <= 7)
        return {wordFirst, false};
    return {false, false};
}

bool fitsAt(QStringView text, qsizetype at, QStringView keyword, Limits limits)
{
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
    QString lowered = text.toString().toLower();
    if (!isAscii(lowered))
        lowered = lowered.normalized(QString::NormalizationForm_C);
    return lowered;
}

bool KeywordMatcher::occursIn(QStringView preparedText, QStringView keyword)
{
    if (keyword.isEmpty())
        return true;
    const Limits limits = limitsOf(keyword);
    for (qsizetype at = preparedText.indexOf(keyword); at >= 0; at = preparedText.indexOf(keyword, at + 1)) {
        if (fitsAt(preparedText, at, keyword, limits))
            return true;
    }
    return false;
}

KeywordMatcher::KeywordMatcher(const QList<QStringList> &lists)
{
    Q_ASSERT(lists.size() <= maxLists);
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
        const int entry = int(m_entries.size());
        m_entries.push_back({keyword, index, limits.endAtWord, keyword.size() > 1 ? keyword[1].unicode() : u'\0'});
        const char16_t first = keyword[0].unicode();
        Bucket &target = first < 128 ? m_ascii[first] : m_other[first];
        target.atWordStart.push_back(entry);
        if (!limits.startAtWord)
            target.inWord.push_back(entry);
    }
}

const KeywordMatcher::Bucket *KeywordMatcher::bucket(char16_t first) const
{
    if (first < 128)
        return &m_ascii[first];
    auto found = m_other.constFind(first);
    return found == m_other.cend() ? nullptr : &*found;
}

template<typename Visit>
void KeywordMatcher::forEachHit(QStringView text, Visit &&visit) const
{
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const Bucket *candidates = bucket(text[at].unicode());
        if (!candidates)
            continue;
        const std::vector<int> &entries = wordBefore(text, at) ? candidates->inWord : candidates->atWordStart;
        const char16_t *here = text.utf16() + at;
        for (int e : entries) {
            const Entry &entry = m_entries[size_t(e)];
            const qsizetype length = entry.text.size();
            // Every entry of the bucket shares the first character.
            if (size - at < length || (length > 1 && here[1] != entry.second)
                || std::memcmp(here + 1, entry.text.utf16() + 1, size_t(length - 1) * sizeof(char16_t)) != 0)
                continue;
            if (entry.needsEndBoundary && wordAt(text, at + length))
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
