/*
 * Builds a request from fixed instructions, the recognised receipt text and an answer schema,
 * sends it to the language model and turns the JSON answer into typed fields. A failed response
 * ends the extraction with its reason. Once an answer has arrived, each field stands alone: a
 * total or date that cannot be used is left empty and the others are still returned.
 */
#include "import/ReceiptAIExtractor.h"

#include "import/AdaptiveCSVParser.h"
#include "import/DatePatternReader.h"
#include "import/ExtractedReceipt.h"
#include "platform/LanguageModel.h"

#include <cmath>

QString ReceiptAIExtractor::instructions()
{
    return QStringLiteral(
        "You are a Belgian receipt parser. Extract the merchant name, total amount, and date from receipt OCR text.\n"
        "\n"
        "Rules:\n"
        "- Merchant name: The STORE or BUSINESS name, usually the very first line(s) at the top of the receipt. This "
        "is NOT a product description or item name. Examples: \"Varlen Soft Carwash\", \"DELHAIZE\", \"COLRUYT\", "
        "\"KRUIDVAT\", \"CARREFOUR\". Ignore item descriptions like \"Gold programma\" or \"Happy Hour\".\n"
        "- Total amount: Look for TOTAAL, TOTAL, TE BETALEN, A PAYER \u2014 use the FINAL total, not subtotals, not "
        "BTW/tax amounts, not individual item prices. The total is the amount actually paid.\n"
        "- Date: Look for Datum: DD/MM/YYYY or DD/MM/YY format\n"
        "- Receipts are in Dutch (nl-BE) or French (fr-BE)\n"
        "- If a field cannot be determined, leave it null");
}

QString ReceiptAIExtractor::prompt(const QString &rawText)
{
    return QStringLiteral("Extract receipt data:\n\n") + leadingUserCharacters(rawText, promptCharacters);
}

std::optional<ReceiptAIExtractor::Extraction> ReceiptAIExtractor::extract(const QString &rawText, LanguageModel &model,
                                                                          QString *failure) const
{
    const LanguageModelResponse response = model.respond({instructions(), prompt(rawText), ExtractedReceipt::schema()});
    if (!response.succeeded()) {
        // The pointer is null by default, so the reason is stored only for a caller that asked for
        // it.
        if (failure)
            *failure = response.failure;
        return std::nullopt;
    }
    const ExtractedReceipt answer = ExtractedReceipt::fromJson(*response.content);
    Extraction extraction;
    extraction.merchantName = answer.merchantName;
    // NaN and infinity are dropped before the conversion, which leaves the total empty.
    if (answer.totalAmount && std::isfinite(*answer.totalAmount))
        extraction.totalAmount = Decimal::fromDouble(*answer.totalAmount);
    if (answer.date) {
        // The first format that reads the answer wins: "05-03-2024" is not in either slashed
        // four-digit form and is left to the dashed one. When none reads it, the date stays empty.
        for (QStringView format : {u"dd/MM/yyyy", u"d/MM/yyyy", u"dd-MM-yyyy", u"dd/MM/yy"}) {
            if (const std::optional<QDate> day = DatePatternReader::read(*answer.date, format)) {
                extraction.date = day;
                break;
            }
        }
    }
    return extraction;
}
