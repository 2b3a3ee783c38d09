#pragma once

#include <QString>

// An error of the object store: what failed (for the user, by a localisation key)
// and the database's own text (for logs and the detail line).
class StoreError
{
public:
    enum class Kind {
        openFailed,      // the store file or database could not be opened or set up
        fetchFailed,     // a read failed
        saveFailed,      // a save failed; nothing of it was written
        saveNotAllowed,  // the container was opened with saving disabled
        cloudUnavailable // the cloud mirror could not be attached
    };

    StoreError() = default;
    StoreError(Kind kind, QString detail, QString key = QString());

    Kind kind() const { return m_kind; }
    // Localisation key of the message shown to the user.
    QString key() const { return m_key; }
    // Untranslated technical text (driver message); may be empty.
    QString detail() const { return m_detail; }
    // The message for the user: the localised text of key(), with the detail in brackets.
    QString localizedDescription() const;

private:
    Kind m_kind = Kind::saveFailed;
    QString m_detail;
    QString m_key;
};
