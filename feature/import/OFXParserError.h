#pragma once

#include "import/ImportWarning.h"
#include "import/ReaderError.h"

#include <QList>
#include <QString>

class OFXParserError : public ReaderError
{
public:
    enum class Kind {
        invalidFormat,   // detail text
        invalidEncoding,
        noTransactionsFound,  // the warnings of the blocks left out, as text
        cutShort,        // a transaction or its list is not closed
        investmentStatement,
    };

    static OFXParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static OFXParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static OFXParserError noTransactionsFound() { return {Kind::noTransactionsFound}; }
    // Says why the blocks were left out: the first few warnings, then how many more.
    static OFXParserError noTransactionsFound(const QList<ImportWarning> &warnings);
    static OFXParserError cutShort() { return {Kind::cutShort}; }
    static OFXParserError investmentStatement() { return {Kind::investmentStatement}; }

    Kind kind() const { return Kind(m_kind); }
    QString detail() const { return m_text; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const OFXParserError &other) const { return sameAs(other); }

private:
    OFXParserError(Kind kind, QString detail = {}) : ReaderError(int(kind), std::move(detail), 0) {}
};
