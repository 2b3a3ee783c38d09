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
