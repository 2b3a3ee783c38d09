#include "import/CODAParser.h"

#include "import/CODACommunication.h"
#include "import/CODARecords.h"

#include "core/CheckedMath.h"
#include "core/Clock.h"
#include "core/UuidGenerator.h"
#include "import/ReaderText.h"
#include "import/StatementRowChecks.h"
#include "import/SharedTexts.h"
#include "import/StatementBank.h"
#include "import/StatementDays.h"
#include "import/StatementLines.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <algorithm>
#include <tuple>
#include <vector>

// Valid UTF-8 first: a UTF-8 file would otherwise come out as Windows-1252 mojibake.
// ISO Latin 1 decodes anything, so the text is never missing.
static TextEncoding encodingOf(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252}) {
        if (isValidText(data, encoding) && !decodesToEmptyText(data, encoding))
            return encoding;
    }
    return TextEncoding::isoLatin1;
}

static std::optional<QString> nonBlank(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

namespace {

using CODARecords::accountCurrency;
using CODARecords::charAt;
using CODARecords::codaAmount;
using CODARecords::codaDate;
using CODARecords::codaInteger;
using CODARecords::CounterpartyFields;
using CODARecords::counterpartyFields;
using CODARecords::field;
using CODARecords::FirstFields;
using CODARecords::KeptLine;
using CODARecords::KeptLines;
using CODARecords::LineBuffer;
using CODARecords::readFirst;
using CODARecords::recordLength;
using CODARecords::trimmedField;
using CODARecords::withoutSpaces;

// The 2.1, 2.2 and 2.3 lines of one movement, kept as they come; their fields are read
// when the movement is built, so that no text of a movement is held twice.
struct MovementRecords
{
    int statement = 0;
    int sequence = 0;
    int detail = 0;
    qint64 line = 0;  // of the 2.1 record
    KeptLine first;
    KeptLine second;
    KeptLine third;
};

struct StatementBalances
{
    std::optional<Decimal> opening;
    std::optional<Decimal> closing;
    qint64 closingLine = 0;
    QString currency;  // the account's, from its old balance; empty: not named
};

} // namespace

static quint64 movementKey(int statement, int sequence, int detail)
{
    return (quint64(quint32(statement)) << 32) | (quint64(quint16(sequence)) << 16) | quint16(detail);
}

static const QString &fallbackDescription()
{
    static const QString text = QStringLiteral("CODA Transaction");
    return text;
}

// A row's description: its counterparty's name, else its communication, else the fallback.
static QString rowDescription(const std::optional<QString> &name, const QString &communication)
{
    if (name)
        return storableText(*name);
    return communication.isEmpty() ? fallbackDescription() : storableText(communication);
}

// Whether the movement's transaction code is one whose definition in the Belgian banks'
// CODA standard is a transfer between two accounts of the same customer: family 01
// (domestic and SEPA credit transfers), transaction 13 "transfer from your account" and
// its counterpart 64 "transfer to your account". A credit transfer from or to anybody
// else (01-01, 01-50, ...) is not one, whatever its text says.
static bool meansOwnAccountTransfer(const CODATransaction &movement)
{
    return movement.transactionFamily == 1 && (movement.transactionCode == 13 || movement.transactionCode == 64);
}

// The description the reader before this one gave the movement.
static QString formerDescription(const CODATransaction &movement)
{
    return movement.formerRows.isEmpty() ? rowDescription(movement.counterpartyName, movement.communication)
                                         : movement.formerRows.front().description;
}

static CODATransaction buildMovement(const MovementRecords &m, const FirstFields &fields, const FirstFields *total,
                                     const KeptLines &kept, const QDateTime &now)
{
    LineBuffer firstBuffer;
    LineBuffer secondBuffer;
    LineBuffer thirdBuffer;
    const QStringView record = kept.text(m.first, firstBuffer);
    CODATransaction movement;
    movement.sequenceNumber = m.sequence;
    movement.amount = *fields.amount;
    // A detail without dates of its own takes its total's.
    std::optional<QDateTime> valueDate = fields.valueDate;
    std::optional<QDateTime> entryDate = fields.entryDate;
    if (!valueDate && !entryDate && total) {
        valueDate = total->valueDate;
        entryDate = total->entryDate;
    }
    movement.valueDate = valueDate.value_or(now);
    movement.date = entryDate ? *entryDate : movement.valueDate;
    movement.transactionFamily = codaInteger(field(record, 55, 2));
    movement.transactionCode = codaInteger(field(record, 57, 2));
    movement.transactionCategory = codaInteger(field(record, 59, 3));
    movement.isStructuredCommunication = field(record, 62, 1) == u"1";
    const QStringView second = m.second.present() ? kept.text(m.second, secondBuffer) : QStringView();
    const QStringView third = m.third.present() ? kept.text(m.third, thirdBuffer) : QStringView();
    CODACommunication::Zone zoneBuffer;
    const QStringView zone = CODACommunication::joinedZone(zoneBuffer, field(record, 63, 53),
                                                           m.second.present() ? field(second, 11, 53) : QStringView(),
                                                           m.third.present() ? field(third, 83, 43) : QStringView());
    std::optional<QString> structured;
    if (movement.isStructuredCommunication)
        structured = CODACommunication::readStructured(zone);
    movement.communication = structured ? std::move(*structured) : CODACommunication::writtenText(zone);
    if (m.second.present()) {
        movement.counterpartyBIC = nonBlank(withoutControlCharacters(trimmedField(second, 99, 11).toString()));
    }
    if (m.third.present()) {
        const CounterpartyFields counterparty = counterpartyFields(third);
        movement.counterpartyAccount = nonBlank(withoutControlCharacters(counterparty.account));
        movement.counterpartyName = nonBlank(withoutControlCharacters(counterparty.name.toString()));
    }
    // A row named by its text, which the reader before this one read otherwise: the row it made.
    if (!movement.counterpartyName) {
        const QString former = CODACommunication::formerReading(
            field(record, 63, 53), m.second.present() ? field(second, 11, 53) : QStringView(),
            movement.isStructuredCommunication);
        if (former != movement.communication)
            movement.formerRows.append({movement.date, movement.amount, rowDescription(std::nullopt, former)});
    }
    return movement;
}

bool CODAParser::isCODAFile(const QByteArray &data)
{
    StatementLines lines(data, encodingOf(data));
    QStringView line;
    qsizetype count = 0;
    bool firstIsHeader = false;
    bool lastIsTrailer = false;
    while (lines.next(line)) {
        if (line.isEmpty())
            continue;
        if (count++ == 0) {
            firstIsHeader = line.startsWith(u'0') && line.size() >= 120;
            if (!firstIsHeader)
                return false;  // no need to walk the rest of another format's file
        }
        lastIsTrailer = line.startsWith(u'9');
    }
    return count >= 3 && firstIsHeader && lastIsTrailer;
}

CODAStatement CODAParser::parseStatement(const QByteArray &data) const
{
    QList<ImportWarning> warnings;
    return readStatement(data, warnings);
}

CODAStatement CODAParser::readStatement(const QByteArray &data, QList<ImportWarning> &warnings,
                                        const std::function<void(CODATransaction &&, qint64)> &takeMovement) const
{
    StatementLines lines(data, encodingOf(data));
    QStringView line;
    while (lines.next(line) && line.isEmpty()) {
    }
    if (line.isEmpty())
        throw CODAParserError::invalidFormat(L10n::string(u"error_coda_detail_empty_file"));
    if (!line.startsWith(u'0'))
        throw CODAParserError::missingHeader();

    const QDateTime now = Clock::now();
    StatementDays days;
    CODAStatement statement;
    statement.openingDate = now;
    statement.closingDate = now;

    // One entry per run of lines with one key (the usual: a movement's lines follow each
    // other). Reserved for a file of movement records alone: the pages never written to
    // are never taken, and the entries are not moved by growth.
    KeptLines kept(data);
    std::vector<MovementRecords> records;
    records.reserve(size_t(data.size() / recordLength + 1));
    std::vector<StatementBalances> balances;
    int statementIndex = -1;
    bool statementHasOldBalance = false;
    bool movementSinceNewBalance = false;

    auto balancesOf = [&](int index) -> StatementBalances & {
        const size_t at = size_t(std::max(index, 0));
        if (balances.size() <= at)
            balances.resize(at + 1);
        return balances[at];
    };

    do {
        if (line.isEmpty())
            continue;
        const QStringView record = line;
        const qint64 lineNumber = lines.lineNumber();
        switch (record[0].unicode()) {
        case u'0': {
            ++statementIndex;
            statementHasOldBalance = false;
            const std::optional<int> version = parseWholeNumber(field(record, 128, 1));
            statement.codaVersion = version.value_or(2);
            statement.bankIdentifier = withoutControlCharacters(trimmedField(record, 61, 11).toString());
            break;
        }
        case u'1': {
            // A second old balance without a header between starts another statement.
            if (statementHasOldBalance)
                ++statementIndex;
            statementHasOldBalance = true;
            const QChar structure = charAt(record, 2);
            const qsizetype width = structure == u'0' ? 12 : structure == u'2' ? 16 : structure == u'3' ? 34 : 37;
            statement.accountNumber = withoutControlCharacters(withoutSpaces(trimmedField(record, 6, width)));
            const std::optional<Decimal> opening = codaAmount(field(record, 43, 1), field(record, 44, 15));
            statement.openingBalance = opening.value_or(Decimal());
            balancesOf(statementIndex).opening = opening;
            balancesOf(statementIndex).currency = accountCurrency(record, structure);
            if (const std::optional<QDateTime> date = codaDate(field(record, 59, 6), days))
                statement.openingDate = *date;
            statement.accountHolder = withoutControlCharacters(trimmedField(record, 65, 26).toString());
            break;
        }
        case u'2': {
            const QChar article = charAt(record, 2);
            if (article != u'1' && article != u'2' && article != u'3')
                break;
            movementSinceNewBalance = true;
            const int sequence = codaInteger(trimmedField(record, 3, 4));
            const int detail = codaInteger(trimmedField(record, 7, 4));
            if (records.empty() || movementKey(records.back().statement, records.back().sequence, records.back().detail)
                    != movementKey(statementIndex, sequence, detail)) {
                records.emplace_back();
                records.back().statement = statementIndex;
                records.back().sequence = sequence;
                records.back().detail = detail;
            }
            MovementRecords &m = records.back();
            // A later record of the same article and key replaces the earlier one.
            if (article == u'1') {
                m.line = lineNumber;
                m.first = kept.keep(record, lines);
            } else if (article == u'2') {
                m.second = kept.keep(record, lines);
            } else {
                m.third = kept.keep(record, lines);
            }
            break;
        }
        case u'8': {
            movementSinceNewBalance = false;
            const std::optional<Decimal> closing = codaAmount(field(record, 42, 1), field(record, 43, 15));
            statement.closingBalance = closing.value_or(Decimal());
            StatementBalances &b = balancesOf(statementIndex);
            b.closing = closing;
            b.closingLine = lineNumber;
            if (const std::optional<QDateTime> date = codaDate(field(record, 58, 6), days))
                statement.closingDate = *date;
            break;
        }
        default:
            break;
        }
    } while (lines.next(line));

    // Movements with their records in order of statement, sequence and detail number;
    // runs of one key are merged in the order they came, a later line of an article
    // replacing an earlier one.
    const auto keyOf = [&](size_t i) {
        const MovementRecords &r = records[i];
        return std::tuple(r.statement, r.sequence, r.detail, i);
    };
    // Already in order with one entry per key (the usual): no order is made.
    const auto before = [](const MovementRecords &x, const MovementRecords &y) {
        return std::tie(x.statement, x.sequence, x.detail) < std::tie(y.statement, y.sequence, y.detail);
    };
    const bool inOrder = std::adjacent_find(records.begin(), records.end(), [&](const MovementRecords &x, const MovementRecords &y) {
                             return !before(x, y);
                         }) == records.end();
    std::vector<size_t> order;
    if (!inOrder) {
        order.resize(records.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keyOf(a) < keyOf(b); });
        size_t kept = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            const MovementRecords &later = records[order[k]];
            if (kept > 0) {
                MovementRecords &earlier = records[order[kept - 1]];
                if (earlier.statement == later.statement && earlier.sequence == later.sequence
                    && earlier.detail == later.detail) {
                    if (later.first.present()) {
                        earlier.first = later.first;
                        earlier.line = later.line;
                    }
                    if (later.second.present())
                        earlier.second = later.second;
                    if (later.third.present())
                        earlier.third = later.third;
                    continue;
                }
            }
            order[kept++] = order[k];
        }
        order.resize(kept);
    }
    const size_t movementCount = inOrder ? records.size() : order.size();
    const auto recordAt = [&](size_t k) -> const MovementRecords & { return records[inOrder ? k : order[k]]; };

    std::vector<Decimal> sums(balances.size());
    // The file names its bank twice: in the account's bank code and in the header's BIC.
    statement.bank = statementBank(statement.accountNumber);
    if (statement.bank == BankSource::unknown)
        statement.bank = statementBank(statement.bankIdentifier);
    const BankSource bank = statement.bank;
    using Details = std::vector<std::pair<const MovementRecords *, FirstFields>>;
    // A movement and its information details (a fee and its parts, an instalment's capital
    // and interest) are one row: the details' texts join its communication. The reader
    // before this one booked the details as rows where their amounts made up the total.
    auto takeBreakdown = [&](CODATransaction &movement, const FirstFields &fields, const Details &details) {
        const QString headDescription = formerDescription(movement);
        QList<ImportResult::FormerRow> former;
        Decimal detailSum;
        bool detailAmounts = false;
        for (const auto &[d, detailFields] : details) {
            const CODATransaction part = buildMovement(*d, detailFields, &fields, kept, now);
            detailSum += part.amount;
            detailAmounts = detailAmounts || !part.amount.isZero();
            const bool dated = detailFields.valueDate || detailFields.entryDate || fields.valueDate || fields.entryDate;
            if (!part.amount.isZero() && dated)
                former.append({part.date, part.amount, formerDescription(part)});
            if (!part.communication.isEmpty() && !movement.communication.contains(part.communication)) {
                if (!movement.communication.isEmpty())
                    movement.communication += QStringLiteral(" - ");
                movement.communication += part.communication;
            }
        }
        if (!(detailAmounts && detailSum == movement.amount))
            former = {{movement.date, movement.amount, headDescription}};
        movement.formerRows = std::move(former);
    };
    // `breakdown`: the information details of the movement, whose texts it takes.
    auto take = [&](const MovementRecords &m, const FirstFields &fields, const FirstFields *total,
                    const Details *breakdown = nullptr) {
        // The date the line takes (its entry date, else its value date, else its total's),
        // when the file names a day its month does not have.
        const FirstFields &dated = fields.valueDate || fields.entryDate || !total ? fields : *total;
        const std::optional<QString> &pastEnd = dated.entryDate ? dated.entryPastMonthEnd : dated.valuePastMonthEnd;
        if (pastEnd)
            warnings.append(ImportWarning{m.line, L10n::format(u"import_warning_day_past_month_end", {m.line, *pastEnd})});
        CODATransaction movement = buildMovement(m, fields, total, kept, now);
        if (breakdown)
            takeBreakdown(movement, fields, *breakdown);
        movement.bank = bank;
        if (m.statement >= 0 && size_t(m.statement) < balances.size() && !balances[size_t(m.statement)].currency.isEmpty())
            movement.currency = balances[size_t(m.statement)].currency;
        if (takeMovement)
            takeMovement(std::move(movement), m.line);
        else
            statement.transactions.append(std::move(movement));
        if (m.statement >= 0 && size_t(m.statement) < sums.size())
            sums[size_t(m.statement)] += *fields.amount;
    };
    // A movement 2.1 record that cannot become a line: no date at all, or no amount.
    auto readable = [&](const MovementRecords &m, const FirstFields &fields, const FirstFields *total) {
        if (!fields.amount) {
            LineBuffer buffer;
            const QString amountText = field(kept.text(m.first, buffer), 33, 15).toString();
            warnings.append(ImportWarning{
                m.line, L10n::format(u"import_warning_line_skipped",
                                     {m.line, L10n::format(u"import_warning_detail_unreadable_amount",
                                                           {elidedForMessage(trimmedWhitespace(amountText))})})});
            return false;
        }
        const bool dated = fields.valueDate || fields.entryDate || (total && (total->valueDate || total->entryDate));
        if (!dated) {
            warnings.append(ImportWarning{
                m.line, L10n::format(u"import_warning_line_skipped",
                                     {m.line, L10n::string(u"import_warning_detail_no_date")})});
            return false;
        }
        return true;
    };

    if (!takeMovement)
        statement.transactions.reserve(qsizetype(movementCount));
    Details details;
    for (size_t start = 0; start < movementCount;) {
        // One movement: the records under one statement and sequence number.
        size_t end = start;
        const MovementRecords &head = recordAt(start);
        while (end < movementCount && recordAt(end).statement == head.statement
               && recordAt(end).sequence == head.sequence)
            ++end;
        LineBuffer buffer;
        const bool hasTotal = head.detail == 0 && head.first.present();
        const FirstFields totalFields = hasTotal ? readFirst(kept.text(head.first, buffer), days) : FirstFields();
        const FirstFields *total = hasTotal ? &totalFields : nullptr;
        details.clear();
        Decimal detailSum;
        bool detailAmounts = false;
        for (size_t k = start; k < end; ++k) {
            const MovementRecords &m = recordAt(k);
            if (m.detail == 0 || !m.first.present())
                continue;
            details.emplace_back(&m, readFirst(kept.text(m.first, buffer), days));
            if (const std::optional<Decimal> &amount = details.back().second.amount) {
                detailSum += *amount;
                detailAmounts = detailAmounts || !amount->isZero();
            }
        }
        // A collective movement is its total followed by detail records: where those
        // carry the amounts that make up the total, they are the lines, not the total.
        const bool detailsAddUp = total && total->amount && detailSum == *total->amount;
        const bool breakdown = total && total->type == u'3' && !details.empty()
            && std::all_of(details.cbegin(), details.cend(), [](const auto &d) { return d.second.type == u'8'; });
        if (breakdown) {
            if (readable(head, *total, nullptr))
                take(head, *total, nullptr, &details);
        } else if (!total) {
            for (const auto &[m, fields] : details) {
                if (readable(*m, fields, nullptr))
                    take(*m, fields, nullptr);
            }
        } else if (detailAmounts && detailsAddUp) {
            for (const auto &[m, fields] : details) {
                if (!fields.amount->isZero() && readable(*m, fields, total))
                    take(*m, fields, total);
            }
        } else {
            if (detailAmounts) {
                warnings.append(ImportWarning{
                    head.line, L10n::format(u"import_warning_collective_mismatch", {head.line})});
            }
            if (readable(head, *total, nullptr))
                take(head, *total, nullptr);
        }
        start = end;
    }
    records = {};

    for (size_t i = 0; i < balances.size(); ++i) {
        const StatementBalances &b = balances[i];
        if (b.opening && b.closing && *b.closing - *b.opening != sums[i]) {
            warnings.append(ImportWarning{
                b.closingLine, L10n::format(u"import_warning_balance_mismatch",
                                            {b.closingLine, MoneyText::plainAmount(sums[i]),
                                             MoneyText::plainAmount(*b.closing - *b.opening)})});
        }
    }
    if (movementSinceNewBalance)
        throw CODAParserError::cutShort();
    return statement;
}

ImportResult CODAParser::read(const QByteArray &data) const
{
    ImportResult result;
    result.sourceType = ImportSourceType::coda;
    const QDateTime now = Clock::now();
    QList<Transaction> transactions;
    transactions.reserve(data.size() / recordLength + 1);  // untouched pages cost nothing
    const QString &fallback = fallbackDescription();
    UuidGenerator uuids;
    SharedTexts names;  // counterparty names and accounts come back row after row
    // Each movement becomes its transaction at once, sharing its texts: no list of
    // movements is held beside the transactions.
    StatementRowChecks checks(now);
    const CODAStatement statement = readStatement(data, result.warnings, [&](CODATransaction &&movement, qint64 line) {
        if (!StatementRowChecks::keepsAmount(movement.amount, line, result.warnings))
            return;
        OptionalText counterparty;
        if (movement.counterpartyName)
            counterparty = names.shared(storableText(*movement.counterpartyName));
        if (movement.counterpartyAccount)
            movement.counterpartyAccount = names.shared(std::move(*movement.counterpartyAccount));
        QString description = movement.counterpartyName ? *counterparty
            : !movement.communication.isEmpty()         ? storableText(movement.communication)
                                                         : fallback;
        OptionalText communication = nonBlank(withoutControlCharacters(std::move(movement.communication)));
        checks.checkTexts(description, counterparty, communication, movement.amount, movement.date, line,
                          result.warnings);
        checks.checkDate(movement.date, line, result.warnings);
        Transaction transaction(uuids.next(), movement.date, std::move(description), movement.amount, movement.currency,
                                std::move(counterparty), std::move(communication), std::nullopt, std::nullopt,
                                std::nullopt, false, movement.bank, now);
        transaction.setCounterpartyAccountNumber(std::move(movement.counterpartyAccount));
        transaction.setOwnAccountTransfer(meansOwnAccountTransfer(movement));
        // Former rows only where the earlier reading differs from this one.
        const bool sameAsBefore = movement.formerRows.size() == 1
            && movement.formerRows.front() == ImportResult::FormerRow{transaction.date(), transaction.amount(), transaction.description()};
        if (!movement.formerRows.isEmpty() && !sameAsBefore)
            result.formerRows.insert(transaction.id(), std::move(movement.formerRows));
        transactions.append(std::move(transaction));
    });
    if (transactions.isEmpty() && result.warnings.isEmpty())
        throw CODAParserError::noMovements();
    result.sourceAccountNumber = nonBlank(trimmedWhitespace(statement.accountNumber));
    result.detectedBank = statement.bank;
    result.transactions = sortedNewestFirst(std::move(transactions));
    return result;
}

QList<Transaction> CODAParser::parse(const QByteArray &data) const
{
    return read(data).transactions;
}

std::optional<QString> CODAParser::sourceAccountNumber(const QByteArray &data) const
{
    try {
        return nonBlank(trimmedWhitespace(parseStatement(data).accountNumber));
    } catch (const CODAParserError &) {
        return std::nullopt;
    }
}
