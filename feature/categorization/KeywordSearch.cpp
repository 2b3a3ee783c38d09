/*
 * Searches a text once for three kinds of keywords: those of a given index, boilerplate wording
 * and companion words. The constructor merges them into one matcher and keeps tables that lead
 * from its keyword numbers back to each source. prepare() must fill the buffer before search(),
 * which overwrites boilerplate in that buffer with blanks and reports what still matches.
 */
#include "categorization/KeywordSearch.h"

#include "categorization/PaymentWording.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace {

QHash<QString, int> indexOf(const KeywordMatcher &matcher)
{
    QHash<QString, int> index;
    for (int k = 0; k < matcher.keywords().size(); ++k)
        index.insert(matcher.keywords()[k], k);
    return index;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

} // namespace

// The order of the lists fixes the bits tested below: 0 for the index, 1 for boilerplate, 2 for
// companion words. A keyword in several sources has one number in m_all and an entry in each
// table, with -1 where it is not in the index.
KeywordSearch::KeywordSearch(const KeywordMatcher &index, const PaymentWording &wording)
    : m_all({index.keywords(), wording.boilerplate().keywords(), wording.companionWords().keywords()})
{
    const QHash<QString, int> inIndex = indexOf(index);
    const QHash<QString, int> inCompanions = indexOf(wording.companionWords());
    for (int k = 0; k < m_all.keywords().size(); ++k) {
        const QString &keyword = m_all.keywords()[k];
        const ListSet &lists = m_all.listsOf(k);
        m_indexKeyword.push_back(lists.test(0) ? inIndex.value(keyword) : -1);
        m_boilerplate.push_back(lists.test(1));
        m_companionRules.push_back(lists.test(2) ? wording.companionWords().listsOf(inCompanions.value(keyword)) : ListSet());
    }
}

void KeywordSearch::prepare(QStringView text, Text &out)
{
    prepare(&text, 1, out);
}

// Joins the texts with one blank: "Ab" and "CD" give "ab cd". The ASCII path must give the same
// result as KeywordMatcher::prepared() of the joined text.
void KeywordSearch::prepare(const QStringView *texts, qsizetype count, Text &out)
{
    const QStringView *const end = texts + count;
    out.resize(0);
    bool ascii = true;
    for (const QStringView *text = texts; text != end; ++text)
        ascii = ascii && isAscii(*text);
    if (!ascii) {
        // Lowering and composing are left to the one rule, on the joined text.
        QString joined;
        for (const QStringView *text = texts; text != end; ++text) {
            if (text != texts)
                joined += u' ';
            joined += *text;
        }
        const QString prepared = KeywordMatcher::prepared(joined);
        out.append(reinterpret_cast<const char16_t *>(prepared.constData()), prepared.size());
        return;
    }
    // ASCII lowers letter by letter and is already composed.
    for (const QStringView *text = texts; text != end; ++text) {
        if (text != texts)
            out.append(u' ');
        const qsizetype start = out.size();
        out.resize(start + text->size());
        // Taken after resize(), which may move the buffer.
        char16_t *to = out.data() + start;
        for (QChar c : *text) {
            const char16_t u = c.unicode();
            *to++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        }
    }
}

void KeywordSearch::search(Text &prepared, Hits &hits, ListSet &companions) const
{
    KeywordMatcher::HitBuffer found;
    m_all.appendHits(QStringView(prepared.constData(), prepared.size()), found);
    bool blanked = false;
    for (const KeywordMatcher::Hit &hit : found) {
        if (!m_boilerplate[size_t(hit.keyword)])
            continue;
        // One blank per character keeps the length, so later positions still fit the text.
        for (qsizetype i = hit.start; i < hit.end; ++i)
            prepared[i] = u' ';
        blanked = true;
    }
    if (blanked) {
        // Searched again because blanking removes hits that overlapped boilerplate and can open
        // word boundaries beside it.
        found.clear();
        m_all.appendHits(QStringView(prepared.constData(), prepared.size()), found);
    }
    for (const KeywordMatcher::Hit &hit : found) {
        // Both outputs are added to, never cleared here.
        companions |= m_companionRules[size_t(hit.keyword)];
        if (const int keyword = m_indexKeyword[size_t(hit.keyword)]; keyword >= 0)
            hits.append({keyword, hit.start, hit.end});
    }
}
