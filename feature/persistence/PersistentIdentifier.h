#pragma once

#include <QString>

#include <cstdint>

// Identity of one stored record, assigned by the persistence layer. A record that has
// not been saved yet carries a temporary identifier that no other record shares; once
// saved it is the store, the table and the row.
//
// Every record carries one, so it takes 16 bytes: the (store, table) pair is interned
// once per process and referred to by pointer.
class PersistentIdentifier
{
public:
    // An interned (store, table) pair; the engine makes one per table and reuses it for
    // every row. Entries live as long as the process (a few per store). Thread-safe.
    class Scope
    {
    public:
        Scope() = default;
        QString storeIdentifier() const;
        QString entityName() const;

    private:
        friend class PersistentIdentifier;
        struct Entry;
        explicit Scope(const Entry *entry) : m_entry(entry) {}
        const Entry *m_entry = nullptr;  // null: both texts empty
    };
    static Scope scope(const QString &storeIdentifier, const QString &entityName);

    PersistentIdentifier() = default;
    static PersistentIdentifier temporary(const QString &entityName);
    static PersistentIdentifier permanent(const QString &storeIdentifier, const QString &entityName, qint64 rowId);
    static PersistentIdentifier permanent(Scope scope, qint64 rowId);

    bool isTemporary() const { return (m_bits & temporaryBit) != 0; }
    QString entityName() const { return Scope(entry()).entityName(); }
    QString storeIdentifier() const { return Scope(entry()).storeIdentifier(); }
    qint64 rowId() const { return isTemporary() ? 0 : m_number; }
    quint64 temporaryId() const { return isTemporary() ? quint64(m_number) : 0; }

    friend bool operator==(const PersistentIdentifier &a, const PersistentIdentifier &b)
    {
        if (a.isTemporary() || b.isTemporary())
            return a.isTemporary() && b.isTemporary() && a.m_number == b.m_number;
        // Interned: one entry per pair, so the same pair is the same pointer.
        return a.m_number == b.m_number && a.m_bits == b.m_bits;
    }

private:
    friend size_t qHash(const PersistentIdentifier &id, size_t seed) noexcept;
    static constexpr std::uintptr_t temporaryBit = 1;  // entries are aligned: the low bit is free
    PersistentIdentifier(const Scope::Entry *entry, qint64 number, bool temporary)
        : m_bits(reinterpret_cast<std::uintptr_t>(entry) | (temporary ? temporaryBit : 0)), m_number(number)
    {
    }
    const Scope::Entry *entry() const { return reinterpret_cast<const Scope::Entry *>(m_bits & ~temporaryBit); }

    std::uintptr_t m_bits = temporaryBit;
    qint64 m_number = 0;  // the row; for a temporary identifier its number
};

size_t qHash(const PersistentIdentifier &id, size_t seed = 0) noexcept;
