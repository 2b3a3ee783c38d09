#pragma once

#include <QSet>
#include <QString>

// Equal short texts of one read share one copy: a statement names the same few
// counterparties and accounts again and again, and each copy would cost a heap block
// per row. Bounded: texts past the size limit, and new texts once the set is full,
// are given back as they are. Not thread-safe; one per read.
class SharedTexts
{
public:
    // A text equal to `text`, sharing the copy met first.
    QString shared(QString &&text);

private:
    static constexpr qsizetype longest = 40;
    static constexpr qsizetype most = 4096;
    QSet<QString> m_texts;
};

// The last `length` characters of `text` (0 < length <= its size), held in the text's own
// storage instead of a copy: a row's structured communication closes its description,
// and a copy would cost a heap block per row. The end of a text is where its
// terminating null is, so the result reads as any other QString; a change to either
// text detaches it from the other, as between copies.
QString sharedEnding(const QString &text, qsizetype length);
