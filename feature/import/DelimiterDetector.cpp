/*
 * Works out how an unknown delimited text file is built and cuts it into cells. layout() decodes
 * the bytes, splits them into records, picks the delimiter by counting, finds the header row and
 * keeps each record as a position in the text; structure() then turns the records after the header
 * into data lines. The order matters, as the header search needs the delimiter and the cell count
 * it finds decides which records are too short. Records are views into the decoded text, which
 * must stay alive while they are used.
 */
#include "import/DelimiterDetector.h"

#include "import/CSVParserError.h"
#include "import/ReaderText.h"
#include "localization/L10n.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr QChar candidates[] = {u';', u',', u'\t', u'|'};

bool holdsDelimiterCharacter(QStringView text)
{
    for (QChar c : text) {
        for (QChar candidate : candidates) {
            if (c == candidate)
                return true;
        }
    }
    return false;
}

bool isBlank(QStringView text)
{
    for (QChar c : text) {
        if (!isReaderWhitespace(c))
            return false;
    }
    return true;
}

// Splits at every line break; CR LF and other breaks each end a piece, so blank
// pieces appear between them and are dropped.
QList<QStringView> plainLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one step past the last character so that a final line without a line break is closed as
    // well.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isReaderNewline(text[i])) {
            const QStringView piece = text.sliced(start, i - start);
            if (!isBlank(piece))
                lines.append(piece);
            start = i + 1;
        }
    }
    return lines;
}

// The views borrow from the given lines, which must outlive the result.
template<typename Lines>
QList<QStringView> views(const Lines &lines)
{
    QList<QStringView> result;
    result.reserve(lines.size());
    for (const auto &line : lines)
        result.append(QStringView(line));
    return result;
}

// A doubled quote inside a quoted cell flips the state twice and so leaves it unchanged; no
// special case is needed for counting.
int countOutsideQuotes(QStringView line, QChar delimiter)
{
    bool quoted = false;
    int count = 0;
    for (QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == delimiter && !quoted)
            ++count;
    }
    return count;
}

} // namespace

std::pair<QString, TextEncoding> DelimiterDetector::decode(const QByteArray &data)
{
    // A decoding is accepted only when it holds at least one candidate delimiter; the stricter
    // UTF-8 is tried before the single-byte encodings, which would accept its bytes as other
    // characters.
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252, TextEncoding::isoLatin1}) {
        std::optional<QString> text = decodeText(data, encoding);
        if (text && !text->isEmpty() && holdsDelimiterCharacter(*text))
            return {std::move(*text), encoding};
    }
    throw CSVParserError::invalidEncoding();
}

// A line break inside quotes belongs to the record, so one record can span several lines. Blank
// records are dropped.
QList<QStringView> DelimiterDetector::records(QStringView text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && isReaderNewline(c)) {
            const QStringView piece = text.sliced(start, i - start);
            if (!isBlank(piece))
                result.append(piece);
            start = i + 1;
        }
    }
    // An odd number of quotes means one was never closed and may have swallowed many lines, so the
    // quote-aware result is given up and the whole text is cut at every line break.
    if (quoted)
        return plainLines(text);
    const QStringView last = text.sliced(start);
    if (!isBlank(last))
        result.append(last);
    return result;
}

// The records must be views into this very text and in file order: the position only moves
// forward, which keeps the work to one pass over the text.
QList<qint64> DelimiterDetector::lineNumbers(QStringView text, const QList<QStringView> &records)
{
    QList<qint64> numbers;
    numbers.reserve(records.size());
    qint64 line = 1;
    qsizetype at = 0;
    for (QStringView record : records) {
        const qsizetype start = record.data() - text.data();
        for (; at < start; ++at) {
            const QChar c = text[at];
            // CR LF counts once, at its LF. In "a;b", CR LF, CR LF, "c;d" the second record
            // therefore gets number 3, the blank line included.
            if (isReaderNewline(c) && !(c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n'))
                ++line;
        }
        numbers.append(line);
    }
    return numbers;
}

QChar DelimiterDetector::detectDelimiter(const QStringList &lines)
{
    return detectDelimiter(views(lines));
}

QChar DelimiterDetector::detectDelimiter(const QList<QStringView> &lines)
{
    const qsizetype sampleSize = std::min<qsizetype>(lines.size(), delimiterSampleLines);
    QChar best = u';';
    int bestScore = 0;
    for (QChar candidate : candidates) {
        std::vector<int> hits;
        for (qsizetype i = 0; i < sampleSize; ++i) {
            const int count = countOutsideQuotes(lines[i], candidate);
            if (count > 0)
                hits.push_back(count);
        }
        // A candidate must occur in at least half of the sampled lines, rounded down: with five
        // lines, two are enough. Lines without it are not in hits and do not lower the median.
        if (hits.empty() || qsizetype(hits.size()) < sampleSize / 2)
            continue;
        std::sort(hits.begin(), hits.end());
        // The score rewards many delimiters per line and the same number on many lines. Counts of
        // 4, 4, 4 and 5 have median 4, shared by three lines, and score 12; counts of 1, 1 and 2
        // score only 2.
        const int median = hits[hits.size() / 2];
        const int consistency = int(std::count(hits.begin(), hits.end(), median));
        const int score = median * consistency;
        // On a tie the earlier entry in candidates stays, and when no candidate qualifies the
        // answer is the semicolon.
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

DelimiterDetector::HeaderRow DelimiterDetector::detectHeaderRow(const QStringList &lines, QChar delimiter)
{
    return detectHeaderRow(views(lines), delimiter);
}

DelimiterDetector::HeaderRow DelimiterDetector::detectHeaderRow(const QList<QStringView> &lines, QChar delimiter)
{
    const qsizetype sampleSize = std::min<qsizetype>(lines.size(), headerSampleLines);
    QList<std::pair<int, int>> headerCandidates; // position, cell count
    for (qsizetype i = 0; i < sampleSize; ++i) {
        const int cells = int(parseCSVLine(lines[i], delimiter).size());
        if (cells >= fewestHeaderCells)
            headerCandidates.append({int(i), cells});
    }
    // When no sampled line has enough cells, the first line is taken as the header with whatever
    // count it has; an empty list gives one cell.
    if (headerCandidates.isEmpty()) {
        const int cells = lines.isEmpty() ? 1 : int(parseCSVLine(lines.first(), delimiter).size());
        return {0, cells};
    }
    // The most shared cell count; on a tie the count met first wins.
    QList<std::pair<int, int>> tally; // cell count, candidates sharing it
    for (const auto &candidate : headerCandidates) {
        const int cells = candidate.second;
        auto it = std::find_if(tally.begin(), tally.end(), [&](const auto &entry) { return entry.first == cells; });
        if (it == tally.end())
            tally.append({cells, 1});
        else
            ++it->second;
    }
    std::pair<int, int> mode = tally.first();
    for (const auto &entry : tally) {
        if (entry.second > mode.second)
            mode = entry;
    }
    // The header is the first line with the most common count, which skips introductory lines of
    // another width. If lines of 3, 7, 7 and 7 cells all qualify, the result is index 1 with 7
    // cells.
    for (const auto &[position, cells] : headerCandidates) {
        if (cells == mode.first)
            return {position, mode.first};
    }
    return {0, mode.first};
}

QStringList DelimiterDetector::parseCSVLine(QStringView line, QChar delimiter)
{
    return splitRecord(line, delimiter, 0);
}

// Quotes are removed and a doubled quote inside them becomes one, so a;"b;""c""" gives the two
// cells a and b;"c". expectedCells only reserves room and does not limit the result.
QStringList DelimiterDetector::splitRecord(QStringView line, QChar delimiter, qsizetype expectedCells)
{
    QStringList cells;
    if (expectedCells > 0)
        cells.reserve(expectedCells);
    const qsizetype n = line.size();
    qsizetype i = 0;
    // Each pass yields one cell, even an empty one: an empty line gives one empty cell, and a
    // delimiter at the very end gives an empty last cell.
    while (true) {
        // Copy runs between quotes in one piece; most cells are a single run.
        QString cell;
        qsizetype runStart = i;
        bool quoted = false;
        bool split = false;
        for (; i < n; ++i) {
            const QChar c = line[i];
            if (c == u'"') {
                cell += line.sliced(runStart, i - runStart);
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                runStart = i + 1;
            } else if (c == delimiter && !quoted) {
                split = true;
                break;
            } else if (quoted && c == u'\r' && i + 1 < n && line[i + 1] == u'\n') {
                // A quoted CR LF is kept as one line feed.
                cell += line.sliced(runStart, i - runStart);
                // The next run begins at the LF, so only the CR is left out.
                runStart = i + 1;
            }
        }
        // A null cell has collected nothing yet, so the run can be taken over directly; both
        // branches give the same text.
        if (cell.isNull())
            cell = line.sliced(runStart, i - runStart).toString();
        else
            cell += line.sliced(runStart, i - runStart);
        cells.append(std::move(cell));
        if (!split)
            break;
        ++i;
    }
    return cells;
}

std::optional<QStringList> DelimiterDetector::Layout::dataCells(qsizetype i) const
{
    QStringList cells = splitRecord(record(i), delimiter, header.expectedCellCount);
    // One missing cell is tolerated, more are not: with 8 expected cells a record of 7 passes and
    // one of 6 gives none. Extra cells are kept.
    if (cells.size() < header.expectedCellCount - 1)
        return std::nullopt;
    return cells;
}

DelimiterDetector::Layout DelimiterDetector::layout(const QByteArray &data) const
{
    auto [text, encoding] = decode(data);
    if (!readsAsText(text))
        throw CSVParserError::notText();
    const QList<QStringView> lines = records(text);
    if (lines.size() < 2)
        throw CSVParserError::invalidFormat(L10n::string(u"error_csv_detail_too_few_lines"));

    Layout layout;
    layout.delimiter = detectDelimiter(lines);
    layout.encoding = encoding;
    layout.header = detectHeaderRow(lines, layout.delimiter);
    for (const QString &cell : parseCSVLine(lines[layout.header.index], layout.delimiter))
        layout.headers.append(trimmedWhitespace(cell));
    const QList<qint64> numbers = lineNumbers(text, lines);
    layout.records.reserve(lines.size());
    // Positions are stored instead of views so that they still hold when the text moves along with
    // the layout. They are worked out from views into the local text, hence before it is moved
    // below.
    for (qsizetype i = 0; i < lines.size(); ++i)
        layout.records.append({lines[i].data() - text.constData(), lines[i].size(), numbers[i]});
    layout.text = std::move(text);
    // A file without one data line fails here, as the whole structure would.
    bool holdsData = false;
    for (qsizetype i = layout.header.index + 1; i < layout.records.size() && !holdsData; ++i)
        holdsData = layout.dataCells(i).has_value();
    if (!holdsData)
        throw CSVParserError::noTransactionsFound();
    return layout;
}

CSVStructure DelimiterDetector::structure(Layout layout, qsizetype mostDataLines)
{
    CSVStructure structure;
    structure.delimiter = layout.delimiter;
    structure.encoding = layout.encoding;
    structure.headerRowIndex = layout.header.index;
    structure.headers = std::move(layout.headers);
    const qsizetype after = layout.records.size() - layout.header.index - 1;
    // A negative limit means all records after the header.
    const qsizetype kept = mostDataLines < 0 ? after : std::min(after, mostDataLines);
    structure.dataLines.reserve(kept);
    structure.dataLineNumbers.reserve(kept);
    // Stops as soon as enough data lines are gathered. Short records do not count towards the
    // limit but are listed by line number, and those after the stopping point are not looked at.
    for (qsizetype i = layout.header.index + 1; i < layout.records.size() && structure.dataLines.size() != kept; ++i) {
        if (std::optional<QStringList> cells = layout.dataCells(i)) {
            structure.dataLines.append(std::move(*cells));
            structure.dataLineNumbers.append(layout.records[i].line);
        } else {
            structure.shortLineNumbers.append(layout.records[i].line);
        }
    }
    // Has to come after the loop, because dataCells() reads its records from this text.
    structure.rawContent = std::move(layout.text);
    return structure;
}

CSVStructure DelimiterDetector::detect(const QByteArray &data) const
{
    return structure(layout(data));
}
