#include "import/CSVParser.h"

#include "import/BankHeaderTable.h"
#include "import/CSVParserError.h"
#include "import/ColumnMappingStore.h"
#include "import/CrelanParser.h"
#include "import/StatementBank.h"
#include "import/TextEncoding.h"

#include "core/ThreadCheck.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>

namespace {

// What the pool finds before the remembered mappings are asked: the rows of a known
// bank layout, else the file's layout (none when detection failed; the automatic path
// then reports it).
struct FirstRead
{
    std::optional<ImportResult> known;
    std::optional<DelimiterDetector::Layout> layout;
};

// Calls `step` on `context`'s thread once `future` finishes; nothing when the context
// goes first (the watcher goes with it).
template<typename T, typename Step>
void whenFinished(QFuture<T> future, QObject *context, Step step)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, step = std::move(step)]() mutable {
                         watcher->deleteLater();
                         step(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// The promise settled with `make()`, or with what it throws.
template<typename Make>
void settle(QPromise<ImportResult> &promise, Make &&make)
{
    try {
        promise.addResult(make());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// `make()` in the thread pool. Its exception reaches the future as it was thrown (a
// plain QtConcurrent::run would wrap it as an unhandled one).
template<typename Make>
QFuture<ImportResult> inPool(Make make)
{
    return QtConcurrent::run([make = std::move(make)](QPromise<ImportResult> &promise) mutable {
        try {
            promise.addResult(make());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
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

std::optional<ImportResult> CSVParser::readKnownLayout(const QByteArray &data)
{
    const BankSource bank = detectBank(data);
    if (bank == BankSource::unknown)
        return std::nullopt;
    // Many banks' exports have a "Datum" and a "Bedrag": one that Crelan's reader could
    // read no row of is not decoded and split for it.
    if (bank == BankSource::crelan && !CrelanParser::mayHoldRows(data))
        return std::nullopt;
    try {
        BankCSVParser::Rows rows = parseRows(data, bank);
        ImportResult result;
        result.transactions = std::move(rows.transactions);
        result.skippedLineCount = rows.skippedLineCount;
        result.warnings = std::move(rows.warnings);
        result.sourceType = ImportSourceType::csv;
        result.detectedBank = bank;
        return result;
    } catch (const CSVParserError &) {
        // Not this bank's layout after all, or a bank without a reader.
        return std::nullopt;
    }
}

QFuture<ImportResult> CSVParser::parseAdaptive(const QByteArray &data, ColumnMappingStore *mappingStore) const
{
    const AdaptiveCSVParser parser = adaptiveParser;
    if (!mappingStore) {
        return inPool([parser, data] {
            std::optional<ImportResult> known = readKnownLayout(data);
            return known ? std::move(*known) : parser.parseAdaptive(data);
        });
    }
    assertOwnThread(mappingStore, "CSVParser");

    // Ended (and so cancelled, when unsettled) with the last watcher holding it: with the
    // mapping store at the latest.
    auto promise = std::make_shared<QPromise<ImportResult>>();
    promise->start();
    QFuture<ImportResult> answer = promise->future();

    QFuture<FirstRead> first = QtConcurrent::run([parser, data] {
        FirstRead read;
        read.known = readKnownLayout(data);
        if (!read.known) {
            try {
                read.layout.emplace(parser.delimiterDetector.layout(data));
            } catch (const CSVParserError &) {
            }
        }
        return read;
    });
    whenFinished(std::move(first), mappingStore, [parser, data, mappingStore, promise](QFuture<FirstRead> done) {
        FirstRead read = done.takeResult();
        if (read.known) {
            settle(*promise, [&] { return std::move(*read.known); });
            return;
        }
        const std::shared_ptr<ColumnMappingProfile> profile =
            read.layout ? mappingStore->findMapping(read.layout->headers) : nullptr;
        const std::optional<ColumnMapping> mapping = profile ? profile->mapping() : std::nullopt;
        if (!mapping) {
            std::optional<DelimiterDetector::Layout> layout = std::move(read.layout);
            whenFinished(inPool([parser, data, layout = std::move(layout)]() mutable {
                             return layout ? parser.parseAdaptive(data, std::move(*layout)) : parser.parseAdaptive(data);
                         }),
                         mappingStore, [promise](QFuture<ImportResult> parsed) {
                             settle(*promise, [&] { return parsed.takeResult(); });
                         });
            return;
        }
        // A remembered mapping that no longer fits is reported, not bypassed.
        const QStringList headers = read.layout->headers;
        const BankSource remembered = fromRawValue<BankSource>(profile->bankSource()).value_or(BankSource::unknown);
        const BankSource bank =
            remembered != BankSource::unknown ? remembered : BankHeaderTable::bankOfLayout(headers).value_or(remembered);
        whenFinished(inPool([parser, layout = std::move(*read.layout), mapping = *mapping, bank] {
                         AdaptiveCSVParser::Rows rows = parser.parseRows(layout, mapping);
                         ImportResult result;
                         result.transactions = std::move(rows.transactions);
                         result.skippedLineCount = rows.skippedLineCount;
                         result.warnings = std::move(rows.warnings);
                         result.sourceAccountNumber = std::move(rows.account);
                         result.sourceType = ImportSourceType::csv;
                         result.detectedBank = bank;
                         nameStatementBank(result);
                         return result;
                     }),
                     mappingStore, [promise, mappingStore, headers](QFuture<ImportResult> parsed) {
                         settle(*promise, [&] {
                             ImportResult result = parsed.takeResult();
                             // A usage count that fails to save costs nothing but the count.
                             (void)mappingStore->recordUsage(headers);
                             return result;
                         });
                     });
    });
    return answer;
}
