#include "import/CSVParser.h"

#include "import/CSVParserError.h"
#include "import/ColumnMappingStore.h"
#include "import/CrelanParser.h"
#include "import/TextEncoding.h"

#include <QPromise>
#include <QThread>
#include <QtConcurrent>

namespace {

QFuture<ImportResult> readyResult(ImportResult result)
{
    QPromise<ImportResult> promise;
    QFuture<ImportResult> future = promise.future();
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return future;
}

QFuture<ImportResult> failedResult(std::exception_ptr error)
{
    QPromise<ImportResult> promise;
    QFuture<ImportResult> future = promise.future();
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return future;
}

} // namespace

BankSource CSVParser::detectBank(const QByteArray &data)
{
    const QByteArray start = data.first(std::min<qsizetype>(data.size(), bankSniffBytes));
    std::optional<QString> text;
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252, TextEncoding::isoLatin1}) {
        text = decodeText(start, encoding);
        if (text)
            break;
    }
    if (!text)
        return BankSource::unknown;
    const QString lower = text->toLower();
    if (lower.contains(u"crelan"))
        return BankSource::crelan;
    if (lower.contains(u"fortis") || lower.contains(u"bnp paribas"))
        return BankSource::fortis;
    if (lower.contains(u"belfius"))
        return BankSource::belfius;
    if (lower.contains(u"kbc"))
        return BankSource::kbc;
    if (lower.contains(u"argenta"))
        return BankSource::argenta;
    if (lower.contains(u"ing.be") || lower.contains(u"ing bank") || lower.contains(u"\"ing\""))
        return BankSource::ing;
    if (lower.contains(u';') && lower.contains(u"datum") && lower.contains(u"bedrag"))
        return BankSource::crelan;
    return BankSource::unknown;
}

BankCSVParser::Rows CSVParser::parseRows(const QByteArray &data, BankSource bank)
{
    if (bank == BankSource::crelan)
        return CrelanParser(BankSource::crelan).parseRows(data);
    throw CSVParserError::unsupportedBank(rawValue(bank));
}

QList<Transaction> CSVParser::parse(const QByteArray &data, BankSource bank)
{
    return parseRows(data, bank).transactions;
}

QList<Transaction> CSVParser::parse(const QByteArray &data)
{
    return parse(data, detectBank(data));
}

QFuture<ImportResult> CSVParser::parseAdaptive(const QByteArray &data, ColumnMappingStore *mappingStore) const
{
    Q_ASSERT_X(!mappingStore || QThread::currentThread() == mappingStore->thread(), "CSVParser",
               "the column mapping store is used off its thread");

    const BankSource bank = detectBank(data);
    if (bank != BankSource::unknown) {
        try {
            BankCSVParser::Rows rows = parseRows(data, bank);
            ImportResult result;
            result.transactions = std::move(rows.transactions);
            result.skippedLineCount = rows.skippedLineCount;
            result.sourceType = ImportSourceType::csv;
            result.detectedBank = bank;
            return readyResult(std::move(result));
        } catch (const CSVParserError &) {
            // Not this bank's layout after all, or a bank without a reader.
        }
    }

    if (mappingStore) {
        std::optional<CSVStructure> structure;
        try {
            structure = adaptiveParser.delimiterDetector.detect(data);
        } catch (const CSVParserError &) {
        }
        const std::shared_ptr<ColumnMappingProfile> profile =
            structure ? mappingStore->findMapping(structure->headers) : nullptr;
        const std::optional<ColumnMapping> mapping = profile ? profile->mapping() : std::nullopt;
        if (mapping) {
            try {
                const QStringList headers = structure->headers;
                AdaptiveCSVParser::Rows rows = adaptiveParser.parseRows(std::move(*structure), *mapping);
                // A usage count that fails to save costs nothing but the count.
                (void)mappingStore->recordUsage(headers);
                ImportResult result;
                result.transactions = std::move(rows.transactions);
                result.skippedLineCount = rows.skippedLineCount;
                result.sourceType = ImportSourceType::csv;
                result.detectedBank = fromRawValue<BankSource>(profile->bankSource()).value_or(BankSource::unknown);
                return readyResult(std::move(result));
            } catch (const CSVParserError &) {
                // A remembered mapping that no longer fits is reported, not bypassed.
                return failedResult(std::current_exception());
            }
        }
    }

    const AdaptiveCSVParser parser = adaptiveParser;
    return QtConcurrent::run([parser, data](QPromise<ImportResult> &promise) {
        try {
            promise.addResult(parser.parseAdaptive(data));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
