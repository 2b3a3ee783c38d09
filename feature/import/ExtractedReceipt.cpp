/*
 * Describes the three-field answer wanted from a language model about a receipt, and reads such an
 * answer back. The keys in both functions must match, since a key that differs just reads as
 * absent.
 */
#include "import/ExtractedReceipt.h"

GenerationSchema ExtractedReceipt::schema()
{
    return GenerationSchema::record(
        QStringLiteral("ExtractedReceipt"), QStringLiteral("Extracted data from a Belgian receipt or ticket"),
        {{QStringLiteral("merchantName"),
          GenerationSchema::text(QStringLiteral("Store or merchant name, typically at the top of the receipt")), true},
         {QStringLiteral("totalAmount"),
          GenerationSchema::number(QStringLiteral("Total amount paid in euros (the final total, not subtotals)")), true},
         {QStringLiteral("date"), GenerationSchema::text(QStringLiteral("Purchase date in DD/MM/YYYY format")), true}});
}

ExtractedReceipt ExtractedReceipt::fromJson(const QJsonObject &json)
{
    ExtractedReceipt receipt;
    // A missing key, a null or a value of another type leaves the field empty: an amount sent as
    // the string "12.50" is not converted.
    if (const QJsonValue v = json.value(u"merchantName"); v.isString())
        receipt.merchantName = v.toString();
    if (const QJsonValue v = json.value(u"totalAmount"); v.isDouble())
        receipt.totalAmount = v.toDouble();
    if (const QJsonValue v = json.value(u"date"); v.isString())
        receipt.date = v.toString();
    return receipt;
}
