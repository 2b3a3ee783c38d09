#pragma once

#include "import/ReaderError.h"

#include <QString>

// Failures of CSV reading, and of opening a statement file at all.
class CSVParserError : public ReaderError
{
public:
    enum class Kind {
        invalidFormat,        // detail: already localised
        unsupportedBank,      // bank name (a BankSource raw value)
        fileNotFound,
        invalidEncoding,
        noTransactionsFound,
        fileTooLarge,         // limit in megabytes
    };

    static CSVParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static CSVParserError unsupportedBank(const QString &bankName) { return {Kind::unsupportedBank, bankName}; }
    static CSVParserError fileNotFound() { return {Kind::fileNotFound}; }
    static CSVParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static CSVParserError noTransactionsFound() { return {Kind::noTransactionsFound}; }
    static CSVParserError fileTooLarge(qint64 limitMegabytes) { return {Kind::fileTooLarge, {}, limitMegabytes}; }
    // A file whose bytes are no text (an invalidFormat with its own detail).
    static CSVParserError notText();

    Kind kind() const { return Kind(m_kind); }
    // The detail of invalidFormat or the bank name of unsupportedBank.
    QString text() const { return m_text; }
    qint64 limitMegabytes() const { return m_number; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const CSVParserError &other) const { return sameAs(other); }

private:
    CSVParserError(Kind kind, QString text = {}, qint64 number = 0)
        : ReaderError(int(kind), std::move(text), number)
    {
    }
};
