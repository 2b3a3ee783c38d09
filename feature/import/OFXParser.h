#pragma once

#include "categorization/TransactionCategorizer.h"
#include "import/ImportResult.h"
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
// result. The reads throw OFXParserError. A block without a readable date or amount is
// left out with a warning; a block or transaction list left open refuses the file.
class SharedTexts;
class UuidGenerator;

class OFXParser
{
public:
    TransactionCategorizer categorizer;

    // True when the text contains "<OFX>" or "OFXHEADER:" in any letter case. Never fails.
    static bool isOFXFile(const QByteArray &data);

    // The transactions of every readable block, categorised, newest first, with the
    // warnings for the blocks left out.
    ImportResult read(const QByteArray &data) const;
    // The transactions of read().
    QList<Transaction> parse(const QByteArray &data) const;

private:
    using Categorization = TransactionCategorizer::Categorization;
    // The transaction of one block, or none with the localised reason in `skipped`. Equal
    // names share one text through `names`.
    // `pastMonthEnd` gets the date as written when it names a day its month lacks (read as
    // the month's last day).
    static std::optional<Transaction> parseTransaction(QStringView block, const QDateTime &importedAt,
                                                       UuidGenerator &uuids, SharedTexts &names, QString &skipped,
                                                       std::optional<QString> &pastMonthEnd);
    static std::optional<QDateTime> parseDate(QStringView value);
    static std::optional<QDateTime> parseDate(QStringView value, bool &pastMonthEnd);
    static std::optional<Decimal> parseAmount(QStringView value);
    static QString typeLabel(const QString &type);
    static QString cleanText(QStringView text);
    static QString cleanText(const QString &text);
};
