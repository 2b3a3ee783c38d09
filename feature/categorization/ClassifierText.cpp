#include "categorization/ClassifierText.h"

#include "categorization/EmbeddingService.h"
#include "categorization/KeywordTables.h"

#include <QSet>
#include <QStringList>

const QString ClassifierText::identifierSuffix = QStringLiteral("+classifier-text.v2");

namespace {

const QSet<QString> &stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char16_t *text : classifierStopWordTexts)
            set.insert(QString::fromUtf16(text));
        return set;
    }();
    return words;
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

} // namespace

QString ClassifierText::of(QStringView text)
{
    const QString folded = EmbeddingService::foldDiacritics(text).toLower();
    QStringList words;
    QSet<QString> seen;
    qsizetype start = -1;
    // A word counts once: the bank repeats the counterparty in the description, and the
    // repeat must not drown the words of the communication. A single letter is what is
    // left of a number's prefix or a mask ("N°", "X094").
    const auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        const QString word = QStringView(folded).sliced(start, end - start).toString();
        if (word.size() > 1 && !isMask(word) && !stopWords().contains(word) && !seen.contains(word)) {
            seen.insert(word);
            words.append(word);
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
    return words.join(u' ');
}
