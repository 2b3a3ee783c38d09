#pragma once

#include "categorization/TransactionCategorizer.h"
#include "import/OFXParserError.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reads the statement transactions (STMTTRN blocks) of an OFX or QFX file, SGML (1.x)
// or XML (2.x), by scanning for a few elements; the keyword categoriser runs over the
// result. The read throws OFXParserError.
class OFXParser
{
public:
    TransactionCategorizer categorizer;

    // True when the text contains "<OFX>" or "OFXHEADER:" in any letter case. Never fails.
    static bool isOFXFile(const QByteArray &data);

    // The transactions of every readable block, categorised, newest first.
    QList<Transaction> parse(const QByteArray &data) const;

private:
    QList<Transaction> parseTransactions(const QString &text) const;
    static std::optional<Transaction> parseTransaction(QStringView block, const QDateTime &importedAt);
    static std::optional<QString> tagValue(QStringView name, QStringView block);
    static std::optional<QDateTime> parseDate(QStringView value);
    static std::optional<Decimal> parseAmount(QStringView value);
    static QString typeLabel(const QString &type);
    static QString cleanText(QStringView text);
};
