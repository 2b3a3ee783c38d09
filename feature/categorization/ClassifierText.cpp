#include "categorization/ClassifierText.h"

#include "categorization/EmbeddingService.h"
#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordTables.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

const QString ClassifierText::identifierSuffix = QStringLiteral("+classifier-text.v2");

namespace {

// Views of the table's own texts, so that a word is looked up as it stands in the text,
// without a copy.
bool isStopWord(QStringView word)
{
    static const QSet<QStringView> words = [] {
        QSet<QStringView> set;
        for (const char16_t *text : classifierStopWordTexts)
            set.insert(QStringView(text));
        return set;
    }();
    return words.contains(word);
}

// "xx", "xxxx": the masked digits of a card number.
bool isMask(QStringView word)
{
    if (word.size() < 2)
        return false;
    for (QChar c : word) {
        if (c != u'x')
            return false;
    }
    return true;
}

bool isAsciiText(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString ClassifierText::of(QStringView text)
{
    // ASCII (the most of it) has nothing to fold and lowers letter by letter.
    const QString folded = isAsciiText(text) ? KeywordMatcher::prepared(text) : EmbeddingService::foldDiacritics(text).toLower();
    QString out;
    out.reserve(folded.size());
    // The words kept so far, as views of the folded text: a line has a handful.
    QVarLengthArray<QStringView, 32> seen;
    qsizetype start = -1;
    // A word counts once: the bank repeats the counterparty in the description, and the
    // repeat must not drown the words of the communication. A single letter is what is
    // left of a number's prefix or a mask ("N°", "X094").
    const auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        const QStringView word = QStringView(folded).sliced(start, end - start);
        if (word.size() > 1 && !isMask(word) && !isStopWord(word)
            && std::find(seen.cbegin(), seen.cend(), word) == seen.cend()) {
            seen.append(word);
            if (!out.isEmpty())
                out += u' ';
            out += word;
        }
        start = -1;
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded[i].isLetter()) {
            if (start < 0)
                start = i;
        } else {
            close(i);
        }
    }
    close(folded.size());
    return out;
}
