#pragma once

#include "core/CheckedMath.h"
#include "core/Decimal.h"
#include "import/ReaderText.h"
#include "import/StatementLines.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

class StatementDays;

// The records of a CODA file as its reader takes them: lines of 128 characters with their
// fields at fixed 1-based positions, and the record lines kept until a movement is built.
// Pure; any thread.
namespace CODARecords {

constexpr qsizetype recordLength = 128;

// Records are read as if cut or padded to 128 characters: a field beyond the end of a
// shorter line is blank. Fields are read at fixed positions of the line itself.
inline QChar charAt(QStringView record, qsizetype pos)
{
    return pos - 1 < std::min(record.size(), recordLength) ? record[pos - 1] : QChar(u' ');
}

// Field at 1-based position `pos`, `width` characters, clamped to the line.
inline QStringView field(QStringView record, qsizetype pos, qsizetype width)
{
    const qsizetype length = std::min(record.size(), recordLength);
    const qsizetype start = std::clamp<qsizetype>(pos - 1, 0, length);
    const qsizetype end = std::clamp<qsizetype>(pos - 1 + width, 0, length);
    if (start >= end)
        return {};
    return record.sliced(start, end - start);
}

inline QStringView trimmedField(QStringView record, qsizetype pos, qsizetype width)
{
    return trimmedViewWhitespace(field(record, pos, width));
}

// Fifteen digits with three implied decimals, negated when the sign is "1"; none when
// the digits cannot be read.
std::optional<Decimal> codaAmount(QStringView signField, QStringView amountField);

inline int codaInteger(QStringView text)
{
    return parseWholeNumber(text).value_or(0);
}

// DDMMYY. Day or month 0, or anything unreadable, means no date; a day past the end of
// its month reads as the month's last day, and `pastMonthEnd` then gets the text.
std::optional<QDateTime> codaDate(QStringView fieldText, StatementDays &days,
                                  std::optional<QString> *pastMonthEnd = nullptr);

QString withoutSpaces(QStringView text);

struct CounterpartyFields
{
    QString account;
    QStringView name;
};

// Record 2.3: the account at 11-47 (a Belgian BBAN at 11-22, position 23 blank; else an
// IBAN or another account, then blanks and the currency at 45-47), the name at 48-82.
// An IBAN ends at its country's length (blanks between its groups skipped): some banks
// write the currency and the name right after it, and these must not be glued to the
// number. A name that begins before position 48 in that way runs from where it begins.
CounterpartyFields counterpartyFields(QStringView third);

// The account's currency in an old-balance record: at 19-21 after a Belgian account
// number, at 40-42 after a foreign number or an IBAN. Only three capital letters count.
QString accountCurrency(QStringView record, QChar structure);

// The fields of a 2.1 record that decide whether and how a movement is taken.
struct FirstFields
{
    QChar type;  // of the amount (position 54): "3" with details, "8" a detail that informs
    std::optional<Decimal> amount;
    std::optional<QDateTime> valueDate;
    std::optional<QDateTime> entryDate;
    // The dates as written when they lie past their month's end.
    std::optional<QString> valuePastMonthEnd;
    std::optional<QString> entryPastMonthEnd;
};

FirstFields readFirst(QStringView record, StatementDays &days);

// Where a kept record line is: its bytes in the file when it is ASCII (its characters
// one for one), else its decoded text in the reader's own buffer. Only the first 128
// characters are kept: no field lies beyond them. One word: a large file keeps three
// per movement.
class KeptLine
{
public:
    KeptLine() = default;
    KeptLine(qsizetype start, qsizetype length, bool inFile)
        : m_packed((quint64(start) << 9) | (quint64(inFile) << 8) | quint64(std::min(length, recordLength)))
    {
    }

    qsizetype start() const { return qsizetype(m_packed >> 9); }
    qsizetype length() const { return qsizetype(m_packed & 0xFF); }
    bool inFile() const { return (m_packed & 0x100) != 0; }
    bool present() const { return length() > 0; }

private:
    quint64 m_packed = 0;
};

// The kept lines of a read and their text, widened into a buffer of the caller's.
class KeptLines
{
public:
    explicit KeptLines(QByteArrayView bytes) : m_bytes(bytes) {}

    KeptLine keep(QStringView line, const StatementLines &lines)
    {
        if (lines.lineIsAscii())
            return KeptLine(lines.lineByteStart(), line.size(), true);
        const qsizetype start = m_decoded.size();
        m_decoded.append(line.first(std::min(line.size(), recordLength)));
        return KeptLine(start, line.size(), false);
    }

    QStringView text(const KeptLine &kept, QVarLengthArray<char16_t, recordLength> &buffer) const
    {
        if (!kept.inFile())
            return QStringView(m_decoded).sliced(kept.start(), kept.length());
        buffer.resize(kept.length());
        const auto *from = reinterpret_cast<const unsigned char *>(m_bytes.data() + kept.start());
        for (qsizetype i = 0; i < kept.length(); ++i)
            buffer[i] = char16_t(from[i]);
        return QStringView(buffer.constData(), kept.length());
    }

private:
    QByteArrayView m_bytes;
    QString m_decoded;
};

using LineBuffer = QVarLengthArray<char16_t, recordLength>;

} // namespace CODARecords
