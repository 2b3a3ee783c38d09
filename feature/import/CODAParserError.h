#pragma once

#include "import/LocalizedError.h"

#include <QString>

class CODAParserError : public LocalizedError
{
public:
    enum class Kind {
        invalidFormat,    // detail: already localised
        truncatedLine,    // line number
        invalidEncoding,
        missingHeader,
        noMovements,
        cutShort,         // a statement without its new balance at the end of the file
    };

    static CODAParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static CODAParserError truncatedLine(qint64 line) { return {Kind::truncatedLine, {}, line}; }
    static CODAParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static CODAParserError missingHeader() { return {Kind::missingHeader}; }
    static CODAParserError noMovements() { return {Kind::noMovements}; }
    static CODAParserError cutShort() { return {Kind::cutShort}; }

    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    qint64 line() const { return m_line; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const CODAParserError &other) const
    {
        return m_kind == other.m_kind && m_detail == other.m_detail && m_line == other.m_line;
    }

private:
    CODAParserError(Kind kind, QString detail = {}, qint64 line = 0)
        : m_kind(kind), m_detail(std::move(detail)), m_line(line)
    {
    }

    Kind m_kind;
    QString m_detail;
    qint64 m_line;
};
