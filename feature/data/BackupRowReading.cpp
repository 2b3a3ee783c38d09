// A backup read without holding its transactions: the first reading checks every row and
// notes its id and amount; the rows are read again, one at a time, as they are written.

#include "data/BackupCodec.h"

#include <QScopeGuard>

using namespace backupcodec;

namespace {

// The reader of decodeLeavingRows(): notes the transactions it checks instead of holding them.
struct LeavingRowsReader : JsonReader
{
    LeavingRowsReader(const char *begin, const char *end, BackupCoding::Decoded &into)
        : JsonReader(begin, end), begin(begin), decoded(into)
    {
    }
    const char *begin;
    BackupCoding::Decoded &decoded;
};

bool noteRows(JsonReader &reader, D &)
{
    auto &leaving = static_cast<LeavingRowsReader &>(reader);
    std::vector<BackupCoding::Decoded::RowKey> &keys = leaving.decoded.rowKeys;
    keys.clear();
    leaving.decoded.rowsAt = reader.position() - leaving.begin;
    if (!reader.beginArray())
        return false;
    // One record read over and over, its texts checked but not made: only its id and
    // amount are kept, and those are set by every row that is read at all.
    D::Row row;
    reader.setCheckingTextsOnly(true);
    const auto checked = qScopeGuard([&reader] { reader.setCheckingTextsOnly(false); });
    for (;;) {
        const int next = reader.nextElement();
        if (next < 0)
            return false;
        if (next == 0)
            return true;
        if (!Codec<D::Row>::read(reader, row))
            return false;
        keys.push_back({row.id, row.amount});
        reader.continued();
    }
}

const std::vector<Member<D>> &membersLeavingRows()
{
    static const auto members = [] {
        std::vector<Member<D>> all = Members<D>::all();
        for (Member<D> &m : all) {
            if (std::strcmp(m.key, "transactions") == 0)
                m.read = noteRows;
        }
        return all;
    }();
    return members;
}

} // namespace

struct BackupCoding::RowReader::State
{
    State(QByteArray data, qsizetype at)
        : bytes(std::move(data)), reader(bytes.constData() + at, bytes.constData() + bytes.size())
    {
    }
    QByteArray bytes;
    JsonReader reader;
    qsizetype next = -1;  // the index of the next element; -1 before the array's bracket
};

BackupCoding::RowReader::RowReader(QByteArray bytes, qsizetype at)
    : m_state(std::make_unique<State>(std::move(bytes), at))
{
}

BackupCoding::RowReader::~RowReader() = default;
BackupCoding::RowReader::RowReader(RowReader &&) noexcept = default;

bool BackupCoding::RowReader::read(qsizetype index, BackupDocument::Row &row)
{
    State &s = *m_state;
    if (s.next < 0) {
        if (!s.reader.beginArray())
            return false;
        s.next = 0;
    }
    if (index < s.next)
        return false;
    for (; s.next < index; ++s.next) {
        if (s.reader.nextElement() != 1 || !s.reader.skipValue())
            return false;
        s.reader.continued();
    }
    row = BackupDocument::Row();
    if (s.reader.nextElement() != 1 || !Codec<D::Row>::read(s.reader, row))
        return false;
    s.reader.continued();
    ++s.next;
    return true;
}

BackupCoding::RowReader BackupCoding::Decoded::rows() const
{
    return RowReader(bytes, rowsAt);
}

BackupResult<BackupCoding::Decoded> BackupCoding::decodeLeavingRows(const QByteArray &bytes)
{
    if (!mayBeText(bytes))
        return BackupError::notABackup();
    Decoded decoded;
    LeavingRowsReader reader(bytes.constData(), bytes.constData() + bytes.size(), decoded);
    if (reader.peek() != '{' || !Codec<BackupDocument>::readWith(reader, decoded.document, membersLeavingRows())
        || !reader.atEnd())
        return BackupError::notABackup();
    if (decoded.document.version > BackupDocument::currentVersion)
        return BackupError::unsupportedVersion(decoded.document.version);
    decoded.bytes = bytes;
    return decoded;
}
