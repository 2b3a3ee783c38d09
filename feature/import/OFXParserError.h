#pragma once

#include "import/LocalizedError.h"

#include <QString>

class OFXParserError : public LocalizedError
{
public:
    enum class Kind {
        invalidFormat,   // detail text
        invalidEncoding,
        noTransactionsFound,
        cutShort,        // a transaction or its list is not closed
    };

    static OFXParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static OFXParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static OFXParserError noTransactionsFound() { return {Kind::noTransactionsFound}; }
    static OFXParserError cutShort() { return {Kind::cutShort}; }

    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const OFXParserError &other) const
    {
        return m_kind == other.m_kind && m_detail == other.m_detail;
    }

private:
    OFXParserError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_detail;
};
