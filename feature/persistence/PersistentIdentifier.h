#pragma once

#include <QString>

// Identity of one stored record, assigned by the persistence layer. A record that has
// not been saved yet carries a temporary identifier that no other record shares; once
// saved it is the store, the table and the row.
class PersistentIdentifier
{
public:
    PersistentIdentifier() = default;
    static PersistentIdentifier temporary(QString entityName);
    static PersistentIdentifier permanent(QString storeIdentifier, QString entityName, qint64 rowId);

    bool isTemporary() const { return m_rowId == 0; }
    QString entityName() const { return m_entityName; }
    QString storeIdentifier() const { return m_storeIdentifier; }
    qint64 rowId() const { return m_rowId; }
    quint64 temporaryId() const { return m_temporaryId; }

    friend bool operator==(const PersistentIdentifier &a, const PersistentIdentifier &b)
    {
        if (a.isTemporary() || b.isTemporary())
            return a.isTemporary() && b.isTemporary() && a.m_temporaryId == b.m_temporaryId;
        return a.m_rowId == b.m_rowId && a.m_entityName == b.m_entityName
               && a.m_storeIdentifier == b.m_storeIdentifier;
    }

private:
    QString m_storeIdentifier;
    QString m_entityName;
    qint64 m_rowId = 0;
    quint64 m_temporaryId = 0;
};

size_t qHash(const PersistentIdentifier &id, size_t seed = 0) noexcept;
