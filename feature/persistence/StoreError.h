#pragma once

#include <QString>

// An error of the object store: what failed, why (told apart so that the user reads what
// to do), the store's file, and the database's own text (for logs and the details line).
class StoreError
{
public:
    enum class Kind {
        openFailed,      // the store file or database could not be opened or set up
        fetchFailed,     // a read failed
        saveFailed,      // a save failed; nothing of it was written
        saveNotAllowed,  // the container is read-only (see cause) or was opened with saving disabled
        cloudUnavailable // the cloud mirror could not be attached
    };
    enum class Cause {
        other,
        diskFull,      // no room left on the store's disk
        readOnly,      // the file or its folder cannot be written to
        notAStore,     // the file is no SQLite database (or an encrypted one)
        damaged,       // the database is corrupt
        locked,        // another program holds the store's lock beyond the busy time-out
        newerVersion,  // written by a newer version of the program: opened read-only
        readOnlyLog,   // read-only, and its newest changes are in a log it cannot read there
        notAFolder     // the store's folder, or one above it, is a file (storePath names that file)
    };

    StoreError() = default;
    // With `key`, the message is that key's text; without, the text of the cause.
    StoreError(Kind kind, QString detail, QString key = QString());
    StoreError(Kind kind, Cause cause, QString detail, QString storePath);

    // The cause of a SQLite result code (primary or extended).
    static Cause causeOfSqliteCode(int code);

    Kind kind() const { return m_kind; }
    Cause cause() const { return m_cause; }
    // Localisation key of the message shown to the user.
    QString key() const;
    // Untranslated technical text (driver message); may be empty.
    QString detail() const { return m_detail; }
    // The store's file; empty when unknown or in memory.
    QString storePath() const { return m_storePath; }
    // What happened and what to do, localised, naming the store's file.
    QString localizedReason() const;
    // The message for the user: localizedReason(), then the detail on a line of its own.
    QString localizedDescription() const;
    // The same with the text of `textKey` (one text argument: storePath()) as the reason.
    QString localizedDescription(const QString &textKey) const;

private:
    Kind m_kind = Kind::saveFailed;
    Cause m_cause = Cause::other;
    QString m_detail;
    QString m_key;
    QString m_storePath;
};
