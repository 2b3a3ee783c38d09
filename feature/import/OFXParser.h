#pragma once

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
// or XML (2.x), by scanning for a few elements; rows are left without category for the
// import commit's cascade. The reads throw OFXParserError. A block without a readable date or amount is
// left out with a warning; a block or transaction list left open refuses the file.
// A row's currency is its own CURRENCY's CURSYM, else its statement's CURDEF, else EUR;
// amounts are kept as written. A file whose only statements are investment statements
// (INVSTMTRS) is refused; beside a bank or card statement, their blocks are left out
// with a warning. Comments, processing instructions and CDATA sections are text, not
// elements: a block inside one is not read, with a warning (a CDATA section right after
// an element's tag is that element's value). Texts are checked as StatementRowChecks says.
// A block's elements are found by OFXElements; this walks the statements and makes the rows.
class SharedTexts;
class StatementRowChecks;
class UuidGenerator;

class OFXParser
{
public:
    // True when the text contains "<OFX>" or "OFXHEADER:" in any letter case. Never fails.
    static bool isOFXFile(const QByteArray &data);

    // The transactions of every readable block, newest first, with the
    // warnings for the blocks left out.
    ImportResult read(const QByteArray &data) const;
    // The transactions of read().
    QList<Transaction> parse(const QByteArray &data) const;

    // An ISO 4217 code as OFX writes it (three ASCII letters, any case), upper-cased;
    // none for anything else.
    static std::optional<QString> currencyCode(QStringView text);

private:
    // The transaction of one block, or none with the localised reason in `skipped`. Equal
    // names share one text through `names`; warnings about the row it gives (on `line`)
    // go to `warnings`. `pastMonthEnd` gets the date as written when it names a day its
    // month lacks (read as the month's last day).
    static std::optional<Transaction> parseTransaction(QStringView block, const QDateTime &importedAt,
                                                       UuidGenerator &uuids, SharedTexts &names,
                                                       const QString &statementCurrency, StatementRowChecks &checks,
                                                       qint64 line, QList<ImportWarning> &warnings, QString &skipped,
                                                       std::optional<QString> &pastMonthEnd);
    static std::optional<QDateTime> parseDate(QStringView value);
    static std::optional<QDateTime> parseDate(QStringView value, bool &pastMonthEnd);
    static std::optional<Decimal> parseAmount(QStringView value);
    static QString typeLabel(const QString &type);
    static QString cleanText(QStringView text);
    static QString cleanText(const QString &text);
};
