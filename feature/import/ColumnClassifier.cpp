/*
 * Assigns a role to each column of a CSV file, by fixed rules or by asking a language model. In
 * classify() the header speaks first, the sample values are asked only when it is not convincing,
 * and duplicates of the date and money roles are then cleared before the file's confidence is
 * taken. classifyWithAI() sends headers and samples to the model and maps its answer back onto the
 * headers, giving no result when the model is unavailable, fails or names no date or no amount.
 * Both paths return one column per header, in header order, with the header's index as id.
 */
#include "import/ColumnClassifier.h"

#include "import/BankHeaderTable.h"
#include "import/ImportKeywords.h"
#include "import/ReaderText.h"
#include "platform/LanguageModel.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Accepts the decimal digits of every script, not just 0 to 9; the tail of an IBAN is held to
// ASCII separately.
bool isDigit(QChar c)
{
    return c.category() == QChar::Number_DecimalDigit;
}

bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// Whether `shape` matches at `position`: 'd' stands for a decimal digit, every other
// character for itself.
bool shapeAt(QStringView text, qsizetype position, QStringView shape)
{
    // Keeps text[position + i] in range below; a shape that would run past the end is no match.
    if (position + shape.size() > text.size())
        return false;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar c = text[position + i];
        if (shape[i] == u'd' ? !isDigit(c) : c != shape[i])
            return false;
    }
    return true;
}

// Looks at every position and ignores the neighbouring characters, so a date followed by a time
// matches, and "112/03/20245" holds dd/dd/dddd as well.
bool containsShape(QStringView text, QStringView shape)
{
    for (qsizetype i = 0; i + shape.size() <= text.size(); ++i) {
        if (shapeAt(text, i, shape))
            return true;
    }
    return false;
}

// Gives 0 when `position` is already the end of the text, so callers may ask for the digits after
// a trailing separator.
qsizetype digitRun(QStringView text, qsizetype position)
{
    qsizetype end = position;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - position;
}

// ^-?\d{1,3}(\.\d{3})*(,\d{1,2})?$
bool isEuropeanAmount(QStringView text)
{
    // "-1.234,56" goes through as follows: the sign puts i at 1, the lead "1" at 2, the group
    // ".234" at 6 and ",56" at 9, which is the size, so it matches.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype lead = digitRun(text, i);
    if (lead < 1 || lead > 3)
        return false;
    i += lead;
    while (i < text.size() && text[i] == u'.') {
        // The whole digit run must be three long: "1.2345" has a run of four after the dot and
        // fails.
        if (digitRun(text, i + 1) != 3)
            return false;
        i += 4;
    }
    if (i < text.size() && text[i] == u',') {
        const qsizetype decimals = digitRun(text, i + 1);
        if (decimals < 1 || decimals > 2)
            return false;
        i += 1 + decimals;
    }
    // Anything left unread fails the text, such as the letters of "12,50EUR".
    return i == text.size();
}

// ^-?\d+(\.\d{1,2})?$
bool isPlainAmount(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype lead = digitRun(text, i);
    if (lead < 1)
        return false;
    i += lead;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype decimals = digitRun(text, i + 1);
        if (decimals < 1 || decimals > 2)
            return false;
        i += 1 + decimals;
    }
    return i == text.size();
}

// The euro sign and spaces are taken out before either form is tried, so "€ 12,50" is tested as
// "12,50". One matching form is enough.
bool isAmountSample(QStringView sample)
{
    QString text = trimmedWhitespace(sample);
    text.remove(QChar(0x20AC));
    text.remove(u' ');
    return isEuropeanAmount(text) || isPlainAmount(text);
}

// Only the shape counts, not the calendar: "99/99/2024" passes. The date may stand anywhere in the
// cell.
bool isDateSample(QStringView sample)
{
    const QString text = trimmedWhitespace(sample);
    return containsShape(text, u"dd/dd/dddd") || containsShape(text, u"dddd-dd-dd")
        || containsShape(text, u"dd-dd-dddd") || containsShape(text, u"dd.dd.dddd");
}

// ^[A-Z]{2}\d{2}[A-Z0-9]{4,}$
bool isIbanSample(QStringView sample)
{
    QString text = trimmedWhitespace(sample);
    text.remove(u' ');
    // Eight is the four leading characters plus the minimum tail of four; testing the size first
    // also makes text[0] to text[3] valid to read. No check digits are computed, so this says only
    // that the cell looks like an IBAN.
    if (text.size() < 8 || !isAsciiUpper(text[0]) || !isAsciiUpper(text[1]) || !isDigit(text[2]) || !isDigit(text[3]))
        return false;
    for (qsizetype i = 4; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isAsciiUpper(c) && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

bool holdsStructuredCommunication(QStringView sample)
{
    return containsShape(sample, u"+++ddd/dddd/ddddd+++");
}

// The fraction of samples that pass, from 0 to 1. Blank samples count as failures, which is why
// the callers in this class drop them first. The early return avoids dividing by zero.
template<typename Test>
float share(const QStringList &samples, Test test)
{
    if (samples.isEmpty())
        return 0.0f;
    qsizetype passed = 0;
    for (const QString &sample : samples) {
        if (test(sample))
            ++passed;
    }
    return float(passed) / float(samples.size());
}

// Case-sensitive: classifyHeaderKeywords() passes a lower-cased header, so a keyword with a
// capital letter would never match. An empty keyword would match every header.
bool containsKeyword(const QString &header, const QStringList &keywords)
{
    return std::any_of(keywords.begin(), keywords.end(), [&](const QString &k) { return header.contains(k); });
}

bool beginsWithKeyword(const QString &header, const QStringList &keywords)
{
    return std::any_of(keywords.begin(), keywords.end(), [&](const QString &k) { return header.startsWith(k); });
}

// Swift's debug rendering of a text: quoted, with backslash escapes.
QString debugRendering(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        // Escaping quotes and line breaks keeps each sample on one line of the prompt, with its
        // end recognisable.
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u'\'': out += u"\\'"; break;
        case u'"': out += u"\\\""; break;
        case u'\0': out += u"\\0"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The names "columns", "index" and "role" are read back in classifyWithAI(), and a role text must
// be a raw value of ColumnRole or it becomes ignore there. Change them together with the
// instructions.
GenerationSchema columnClassificationSchema()
{
    const GenerationSchema mapping = GenerationSchema::record(
        QStringLiteral("AIColumnMapping"), QStringLiteral("Column role assignment for a CSV bank export"),
        {{QStringLiteral("index"), GenerationSchema::integer(QStringLiteral("Column index (0-based)"))},
         {QStringLiteral("role"),
          GenerationSchema::text(QStringLiteral("Assigned role: date, amount, balance, currency, counterparty, "
                                                "counterpartyAccount, communication, transactionType, account, or "
                                                "ignore"))}});
    return GenerationSchema::record(
        QStringLiteral("AIColumnClassification"),
        QStringLiteral("Classification of all columns in a Belgian bank CSV export"),
        {{QStringLiteral("columns"), GenerationSchema::list(mapping, QStringLiteral("List of column-to-role mappings"))}});
}

} // namespace

ColumnClassifier::ColumnClassifier()
    : dateHeaders(ImportKeywords::list(u"dateHeaders"))
    , amountHeaders(ImportKeywords::list(u"amountHeaders"))
    , balanceHeaders(ImportKeywords::list(u"balanceHeaders"))
    , currencyHeaders(ImportKeywords::list(u"currencyHeaders"))
    , counterpartyHeaders(ImportKeywords::list(u"counterpartyHeaders"))
    , counterpartyAccountHeaders(ImportKeywords::list(u"counterpartyAccountHeaders"))
    , communicationHeaders(ImportKeywords::list(u"communicationHeaders"))
    , transactionTypeHeaders(ImportKeywords::list(u"transactionTypeHeaders"))
    , accountHeaders(ImportKeywords::list(u"accountHeaders"))
{
}

// Reads at most the first `lines` data lines. A line too short to reach the column is passed over,
// so the result can hold fewer entries than lines read; blank cells stay in as empty strings.
QStringList ColumnClassifier::samples(const CSVStructure &structure, int column, int lines)
{
    QStringList result;
    const qsizetype count = std::min<qsizetype>(structure.dataLines.size(), lines);
    for (qsizetype i = 0; i < count; ++i) {
        const QStringList &line = structure.dataLines[i];
        if (column >= 0 && column < line.size())
            result.append(trimmedWhitespace(line[column]));
    }
    return result;
}

// Combines two sources: the bank table decides the role whenever it knows the header, and the
// keywords supply the confidence only if they agree with it. On disagreement the confidence is
// bankHeaderConfidence.
ColumnClassifier::RoleGuess ColumnClassifier::classifyHeader(QStringView header) const
{
    const RoleGuess byKeyword = classifyHeaderKeywords(header);
    // A header cell a known bank writes says what its column holds, also where the
    // keywords would guess otherwise (KBC's "Valuta" is the value date).
    if (const std::optional<BankHeaderTable::Entry> known = BankHeaderTable::find(header))
        return {known->role, known->role == byKeyword.first ? byKeyword.second : bankHeaderConfidence};
    return byKeyword;
}

// The first list that matches wins, so the order of the tests is part of the result. Each match
// gives at least 0.8, the level from which classify() no longer weighs the keyword guess against
// the sample values.
ColumnClassifier::RoleGuess ColumnClassifier::classifyHeaderKeywords(QStringView header) const
{
    const QString normalized = trimmedWhitespace(header.toString().toLower());
    if (containsKeyword(normalized, dateHeaders))
        return {ColumnRole::date, 0.9f};
    // An amount keyword must open the header; one that comes later in it lets the header fall
    // through to the lists below.
    if (beginsWithKeyword(normalized, amountHeaders))
        return {ColumnRole::amount, 0.9f};
    if (containsKeyword(normalized, balanceHeaders))
        return {ColumnRole::balance, 0.85f};
    if (containsKeyword(normalized, currencyHeaders))
        return {ColumnRole::currency, 0.9f};
    // Tested before the plain counterparty list, so that a header matching both is taken as the
    // account and not as the name.
    if (containsKeyword(normalized, counterpartyAccountHeaders))
        return {ColumnRole::counterpartyAccount, 0.9f};
    if (containsKeyword(normalized, counterpartyHeaders))
        return {ColumnRole::counterparty, 0.9f};
    if (containsKeyword(normalized, communicationHeaders))
        return {ColumnRole::communication, 0.85f};
    if (containsKeyword(normalized, transactionTypeHeaders))
        return {ColumnRole::transactionType, 0.8f};
    if (containsKeyword(normalized, accountHeaders))
        return {ColumnRole::account, 0.85f};
    // Zero confidence makes classify() turn to the sample values.
    return {ColumnRole::ignore, 0.0f};
}

float ColumnClassifier::dateScore(const QStringList &samples)
{
    return share(samples, isDateSample);
}

float ColumnClassifier::amountScore(const QStringList &samples)
{
    return share(samples, isAmountSample);
}

float ColumnClassifier::ibanScore(const QStringList &samples)
{
    return share(samples, isIbanSample);
}

// Codes are compared trimmed and in upper case, so "eur" counts as "EUR" if the list holds that.
float ColumnClassifier::currencyScore(const QStringList &samples)
{
    const QStringList &codes = ImportKeywords::list(u"currencyCodes");
    return share(samples, [&](const QString &s) { return codes.contains(trimmedWhitespace(s).toUpper()); });
}

float ColumnClassifier::communicationScore(const QStringList &samples)
{
    // A single structured communication settles the score as their share, for example 4 of 10
    // gives 0.4; the length of the texts is then not considered.
    const float structured = share(samples, holdsStructuredCommunication);
    if (structured > 0.0f)
        return structured;
    // More than half must be longer than 20 characters. The halving is whole-number division: 3 of
    // 5 samples suffice, while 6 samples need 4.
    const qsizetype longTexts = std::count_if(samples.begin(), samples.end(), [](const QString &s) { return s.size() > 20; });
    return longTexts > samples.size() / 2 ? 0.3f : 0.0f;
}

// Guesses from the cells alone, testing the recognisable shapes before falling back on free text.
// Empty cells are dropped first, so a sparsely filled column is judged by what it holds.
ColumnClassifier::RoleGuess ColumnClassifier::classifyValues(const QStringList &samples) const
{
    QStringList present;
    for (const QString &sample : samples) {
        if (!sample.isEmpty())
            present.append(sample);
    }
    if (present.isEmpty())
        return {ColumnRole::ignore, 0.0f};
    // The limit itself is not enough: with five samples, three dates give 0.6 and fail, four give
    // 0.8 and pass.
    if (const float score = dateScore(present); score > 0.6f)
        return {ColumnRole::date, score};
    if (const float score = amountScore(present); score > 0.6f) {
        // A minus sign suggests signed movements. Without one the score is cut by a fifth, from
        // 1.0 to 0.8 when every cell is an amount, so that between unranked columns the signed one
        // wins in resolveConflicts().
        const bool negative = std::any_of(present.begin(), present.end(), [](const QString &s) { return s.contains(u'-'); });
        return {ColumnRole::amount, negative ? score : score * 0.8f};
    }
    // Cells cannot tell the user's own account from another's; the account role comes only from a
    // header.
    if (const float score = ibanScore(present); score > 0.5f)
        return {ColumnRole::counterpartyAccount, score};
    if (const float score = currencyScore(present); score > 0.7f)
        return {ColumnRole::currency, score};
    // Long free text is offered as the communication, weakly: it never lifts the
    // file's confidence, and the user sees the proposal in the mapping.
    if (const float score = communicationScore(present); score >= 0.3f)
        return {ColumnRole::communication, score};
    return {ColumnRole::ignore, 0.0f};
}

// Leaves at most one column for each of the four roles in the loop; other roles may stay on
// several columns. Losers become ignore with confidence 0 but keep their place, header and
// samples.
QList<DetectedColumn> ColumnClassifier::resolveConflicts(QList<DetectedColumn> columns)
{
    for (ColumnRole role : {ColumnRole::date, ColumnRole::amount, ColumnRole::debit, ColumnRole::credit}) {
        // The best-ranked column of a known bank layout (the booking date before the
        // value date), then the most confident, then the leftmost.
        qsizetype keeper = -1;
        int keeperRank = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].assignedRole != role)
                continue;
            const int rank = BankHeaderTable::rank(columns[i].header, role);
            // A lower rank wins outright, and confidence counts only between equal ranks. Both
            // comparisons are strict, so on a full tie the earlier column stays.
            if (keeper < 0 || rank < keeperRank
                || (rank == keeperRank && columns[i].confidence > columns[keeper].confidence)) {
                keeper = i;
                keeperRank = rank;
            }
        }
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i != keeper && columns[i].assignedRole == role) {
                columns[i].assignedRole = ColumnRole::ignore;
                columns[i].confidence = 0.0f;
            }
        }
    }
    return columns;
}

// The file is as certain as its weakest needed column. A role nobody holds counts as 0, so a file
// without a date, or without any money column, scores 0.
float ColumnClassifier::overallConfidence(const QList<DetectedColumn> &columns)
{
    auto first = [&](ColumnRole role) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const DetectedColumn &c) { return c.assignedRole == role; });
        return it == columns.end() ? 0.0f : it->confidence;
    };
    // Without a signed amount, a debit and a credit column together stand for it.
    const bool amount = std::any_of(columns.begin(), columns.end(),
                                    [](const DetectedColumn &c) { return c.assignedRole == ColumnRole::amount; });
    // The pair counts as its weaker half: debit 0.9 with credit 0.7 gives 0.7, and a debit without
    // a credit gives 0. An amount column takes precedence over the pair, even at a lower
    // confidence.
    const float money = amount ? first(ColumnRole::amount) : std::min(first(ColumnRole::debit), first(ColumnRole::credit));
    return std::min(first(ColumnRole::date), money);
}

ColumnClassifier::Classification ColumnClassifier::classify(const CSVStructure &structure) const
{
    QList<DetectedColumn> columns;
    columns.reserve(structure.headers.size());
    for (int i = 0; i < int(structure.headers.size()); ++i) {
        DetectedColumn column;
        column.id = i;
        column.header = structure.headers[i];
        column.sampleValues = samples(structure, i);
        auto [role, confidence] = classifyHeader(column.header);
        // The values may only overrule a header guess below 0.8, and only by being strictly more
        // confident, so a tie keeps the header's role.
        if (confidence < 0.8f) {
            const auto [valueRole, valueConfidence] = classifyValues(column.sampleValues);
            if (valueConfidence > confidence) {
                role = valueRole;
                confidence = valueConfidence;
            } else {
                role = confidence > 0.0f ? role : ColumnRole::ignore;
                confidence = std::max(confidence, 0.0f);
            }
        }
        // A counterparty column that holds account numbers (a bank's bare "Tegenpartij")
        // is the counterparty's account.
        if (role == ColumnRole::counterparty) {
            QStringList present;
            for (const QString &sample : column.sampleValues) {
                if (!sample.isEmpty())
                    present.append(sample);
            }
            // More than half of the filled cells must look like IBANs. Only the role changes; the
            // confidence found for the counterparty is kept.
            if (ibanScore(present) > 0.5f)
                role = ColumnRole::counterpartyAccount;
        }
        column.assignedRole = role;
        column.confidence = confidence;
        columns.append(std::move(column));
    }
    // Has to come before overallConfidence(), which takes the first column of a role and could
    // otherwise count one that is about to be dropped.
    columns = resolveConflicts(std::move(columns));
    const float confidence = overallConfidence(columns);
    return {std::move(columns), confidence};
}

// The role words listed here must be raw values of ColumnRole, since classifyWithAI() converts the
// answer by them.
QString ColumnClassifier::modelInstructions()
{
    return QStringLiteral(
        "You are a CSV column classifier for Belgian bank exports.\n"
        "Given column headers and sample values, assign each column a role.\n"
        "\n"
        "Valid roles: date, amount, balance, currency, counterparty, counterpartyAccount, communication, "
        "transactionType, account, ignore\n"
        "\n"
        "Rules:\n"
        "- \"date\" columns contain dates (DD/MM/YYYY, YYYY-MM-DD, etc.)\n"
        "- \"amount\" columns contain transaction amounts (may have negative values, comma decimals)\n"
        "- \"balance\" columns contain running balance\n"
        "- \"counterparty\" columns contain merchant/payee names\n"
        "- \"counterpartyAccount\" columns contain IBAN numbers\n"
        "- \"communication\" columns contain descriptions, references, or structured communication (+++format+++)\n"
        "- \"transactionType\" columns contain transaction type codes or descriptions\n"
        "- \"account\" columns contain the user's own account number\n"
        "- \"currency\" columns contain currency codes (EUR, USD, etc.)\n"
        "- \"ignore\" for columns that don't fit any role\n"
        "\n"
        "Headers may be in Dutch (NL), French (FR), or English.\n"
        "Every CSV must have exactly one \"date\" and one \"amount\" column.");
}

// Writes one line per column, numbered from 0 as the schema describes, so that the model's index
// leads straight back to the header. The text contains actual cell contents from the first
// modelSampleLines data lines.
QString ColumnClassifier::modelPrompt(const CSVStructure &structure)
{
    QStringList lines;
    for (int i = 0; i < int(structure.headers.size()); ++i) {
        QStringList rendered;
        for (const QString &sample : samples(structure, i, modelSampleLines))
            rendered.append(debugRendering(sample));
        // All three values go into one arg() call, which substitutes in a single pass; with
        // chained calls a "%2" inside a header or sample would itself be replaced.
        lines.append(QStringLiteral("Column %1: header=\"%2\", samples=[%3]")
                         .arg(QString::number(i), structure.headers[i], rendered.join(QStringLiteral(", "))));
    }
    return QStringLiteral("Classify these Belgian bank CSV columns:\n\n") + lines.join(u'\n');
}

std::optional<ColumnClassifier::Classification> ColumnClassifier::classifyWithAI(const CSVStructure &structure,
                                                                                 LanguageModel &model) const
{
    if (!model.isAvailable())
        return std::nullopt;
    const LanguageModelResponse response =
        model.respond({modelInstructions(), modelPrompt(structure), columnClassificationSchema()});
    if (!response.succeeded())
        return std::nullopt;

    const qsizetype headerCount = structure.headers.size();
    // One slot per header puts the answers into column order, whatever order the model used, and
    // shows which columns it left out.
    QList<std::optional<DetectedColumn>> byIndex(headerCount);
    for (const QJsonValue &entry : response.content->value(u"columns").toArray()) {
        const QJsonObject mapping = entry.toObject();
        const double index = mapping.value(u"index").toDouble();
        // The range is checked while the index is still a double, because converting an
        // out-of-range value to int is undefined. The negated form also rejects NaN.
        if (!(index >= 0 && index < double(headerCount)))
            continue;
        const int column = int(index);
        // The model may name a column twice: its first word stands.
        if (byIndex[column])
            continue;
        DetectedColumn detected;
        detected.id = column;
        detected.header = structure.headers[column];
        detected.sampleValues = samples(structure, column);
        // An unknown role word becomes ignore instead of failing the whole answer.
        detected.assignedRole = fromRawValue<ColumnRole>(mapping.value(u"role").toString()).value_or(ColumnRole::ignore);
        detected.confidence = modelConfidence;
        byIndex[column] = std::move(detected);
    }
    Classification result;
    for (int i = 0; i < int(headerCount); ++i) {
        if (byIndex[i]) {
            result.columns.append(std::move(*byIndex[i]));
        } else {
            // A column the model did not mention is still listed, as ignore, so the result keeps
            // one entry per header.
            result.columns.append({i, structure.headers[i], samples(structure, i), ColumnRole::ignore, 0.0f});
        }
    }
    const auto has = [&](ColumnRole role) {
        return std::any_of(result.columns.begin(), result.columns.end(),
                           [&](const DetectedColumn &c) { return c.assignedRole == role; });
    };
    // A debit and credit pair does not stand in for the amount here, unlike in
    // overallConfidence().
    if (!has(ColumnRole::date) || !has(ColumnRole::amount))
        return std::nullopt;
    // Date and amount can only come from the model at this point, so the result equals
    // modelConfidence.
    result.confidence = overallConfidence(result.columns);
    return result;
}
