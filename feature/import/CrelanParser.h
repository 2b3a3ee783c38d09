#pragma once

#include "import/BankCSVParser.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Crelan's CSV export: ";" separated, a header with "Datum" and "Bedrag" (and
// optionally "Tegenpartij", "Mededeling", "Type verrichting", "Munt",
// "Rekening tegenpartij"), dates as dd/MM/yy. Rows are not categorised here.
class CrelanParser final : public BankCSVParser
{
public:
    explicit CrelanParser(BankSource bankSource = BankSource::crelan) : m_bankSource(bankSource) {}

    BankSource bankSource() const override { return m_bankSource; }
    // invalidEncoding when no decoding holds ";"; invalidFormat with the file-empty or
    // missing-columns detail; noTransactionsFound when no line gives a row.
    Rows parseRows(const QByteArray &data) const override;

    // False only when no header of the file can name a column a row's text comes from
    // ("Tegenpartij", "Mededeling", "Type verrichting"), so that parseRows() would read
    // no row; a look at the bytes, without decoding them.
    static bool mayHoldRows(QByteArrayView data);

    static QStringList parseCSVLine(QStringView line);
    // Trimmed, diacritics folded away (é to e), blanks made one space; none when empty.
    static std::optional<QString> cleanText(QStringView text);

private:
    BankSource m_bankSource;
};
