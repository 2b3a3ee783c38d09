#pragma once

#include "import/ReaderError.h"

#include <QString>

class OFXParserError : public ReaderError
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

    Kind kind() const { return Kind(m_kind); }
    QString detail() const { return m_text; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const OFXParserError &other) const { return sameAs(other); }

private:
    OFXParserError(Kind kind, QString detail = {}) : ReaderError(int(kind), std::move(detail), 0) {}
};
