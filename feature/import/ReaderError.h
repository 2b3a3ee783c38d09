#pragma once

#include "import/LocalizedError.h"

#include <QString>

#include <utility>

// What the errors of the statement readers share: a kind, a text (a detail, a tag, a
// date or a bank name, by kind) and a number (a line or a limit, by kind), compared by
// value. Each reader's error names its kinds, their accessors and their localised
// descriptions.
class ReaderError : public LocalizedError
{
protected:
    ReaderError(int kind, QString text, qint64 number) : m_kind(kind), m_text(std::move(text)), m_number(number) {}

    bool sameAs(const ReaderError &other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_number == other.m_number;
    }

    int m_kind;
    QString m_text;
    qint64 m_number;
};
