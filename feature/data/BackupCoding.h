#pragma once

#include "data/BackupDocument.h"
#include "stores/BackupServicing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <vector>

// The backup file's text, both ways. Any thread; no state.
//
// Writing: UTF-8 JSON, two spaces of indentation, the keys of every object in code-point
// order of their snake_case form, "/" written as "\/", optional members left out (never
// null), amounts as strings of plain decimal notation, dates "2025-03-01T14:05:09Z" (UTC,
// the second's fraction dropped), UUIDs upper case, floating-point numbers in the shortest
// text that reads back to the same value (single precision for a confidence).
//
// Reading is strict, and a document is taken whole or not at all (notABackup): the text
// must be valid UTF-8 JSON with an object at the top; a key is matched by its snake_case
// form, by the field's own name, or after the conversion "a_b" -> "aB" (first word lower
// case, later words capitalised); unknown keys are passed over, but a key that occurs
// twice in one object (also "exported_at" beside "exportedAt") rejects the document;
// required members must be present and not null at every depth, optional ones may be
// absent or null; an amount must be a string "-12.5" (no number, exponent or grouping),
// a date the written form exactly (no fraction, "Z"), a UUID the 8-4-4-4-12 form in
// either case without braces, an integer a number without fraction or exponent. A
// decoded document of a version above 2 gives unsupportedVersion(version).
class BackupCoding
{
public:
    // Larger files are not read: no backup of a ledger comes near it.
    static constexpr qint64 maximumBytes = qint64(1) << 30;

    // None when a number is not finite or a date cannot be written in the form above.
    static std::optional<QByteArray> encode(const BackupDocument &document);
    static BackupResult<BackupDocument> decode(QByteArrayView bytes);

    // A backup read as decode() reads it, checked whole, without holding its transactions
    // (a million rows decoded would take more memory than their text): the document with
    // no transactions, each transaction's id and amount in the file's order, and the bytes
    // (shared) to read the rows again from, one at a time, with rows().
    struct Decoded;
    class RowReader;
    static BackupResult<Decoded> decodeLeavingRows(const QByteArray &bytes);
    // Whether bytes that begin so can be a backup: an object after blank space at most.
    // The first bytes of a file suffice to refuse what is no JSON before reading on.
    static bool mayBeginABackup(QByteArrayView start);

    // The members of a backup record that its stored record holds with the same meaning
    // and type, named once in the member tables that code the record, copied from the
    // stored record's backing data into the backup record and back. What is converted on
    // the way (raw values read leniently, the default entity, the moment of a restore)
    // is the caller's. For the nine records of the ledger and their backing data. Every
    // text copied into a stored record is kept within TransactionEntryLimits::recordTextLimit
    // (keptText); copyToStored is true when one was cut.
    template<typename Record, typename Stored>
    static void copyFromStored(const Stored &stored, Record &record);
    template<typename Record, typename Stored>
    static bool copyToStored(const Record &record, Stored &stored);

    // The reading of a key, "exported_at" -> "exportedAt" (leading and trailing "_" kept;
    // a key without an inner "_" as it stands).
    static QString fieldName(QStringView key);
    // "-12.5": optional "-", digits, optionally "." and digits; none for anything else.
    static std::optional<Decimal> parseDecimal(QStringView text);

    BackupCoding() = delete;
};

struct BackupCoding::Decoded
{
    struct RowKey
    {
        QUuid id;
        Decimal amount;
    };

    BackupDocument document;  // transactions empty
    std::vector<RowKey> rowKeys;
    QByteArray bytes;
    qsizetype rowsAt = -1;  // where the transactions' array begins in `bytes`

    // The transactions again, forward only. The reader shares `bytes`.
    RowReader rows() const;
};

// The transactions of a decoded backup, read again in order: read(index) gives the row
// `index` (at or after the last one read; those between are passed over, not decoded).
// False only when the bytes are not those that were checked. One thread.
class BackupCoding::RowReader
{
public:
    RowReader(QByteArray bytes, qsizetype at);
    ~RowReader();
    RowReader(RowReader &&) noexcept;
    RowReader &operator=(RowReader &&) = delete;

    bool read(qsizetype index, BackupDocument::Row &row);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
