#pragma once

#include "core/OwnerOnlyFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// Typed settings over one JSON file (a registered QSettings format that keeps each
// value's type across processes). Keys are used as they stand, dots included.
//
// Stored types: Boolean, integer (64-bit), real, string, data (QByteArray), date
// (QDateTime, kept to the millisecond in UTC), array (QVariantList of these) and
// dictionary (QVariantMap of these).
//
// Reading looks at three domains in turn: the launch arguments ("-key value", never
// written to the file), the file, then registered defaults. Every write goes to the file
// at once, whole or not at all; one that does not reach it says why (lastWriteFailure(),
// writeFailed()) and leaves the file, and the value read back, as they were. A file that
// cannot be read is kept beside it as "<file>.corrupt" and the store starts empty. Lives
// on the GUI thread.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // A store over `filePath`; `launchArguments` (program name first, as argv) overlay it.
    explicit SettingsStore(const QString &filePath, const QStringList &launchArguments = {},
                           QObject *parent = nullptr);
    ~SettingsStore() override;

    // The process's standard store: "settings.json" in the data directory, overlaid by the
    // process's launch arguments.
    static SettingsStore &standard();
    // Replaces the standard store (not owned); nullptr goes back to the default one.
    static void setStandard(SettingsStore *store);
    // A named suite, its own file in the data directory's "suites" folder, one instance
    // per name; nullptr for a name that is not a plain file name.
    static SettingsStore *suite(const QString &name);
    static QString standardFilePath();
    // Empty for a name that is not letters, digits, ".", "_" or "-" (or starts with ".").
    static QString suiteFilePath(const QString &name);
    // The argument domain of a list of launch arguments: each "-key" followed by an
    // argument that does not start with "-" gives key = value; a value that starts with
    // "(", "{", "<" or a double quote is read as an old-style property list when it is one.
    static QVariantMap argumentDomain(const QStringList &arguments);

    QString filePath() const;

    // The value of the first domain that has the key; invalid when none has it.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // Text, or a number's text; none for other types or an absent key.
    std::optional<QString> string(const QString &key) const;
    // Number, Boolean (0 or 1) or the leading integer of a text; 0 otherwise.
    qint64 integer(const QString &key) const;
    // Number, Boolean or the leading number of a text; 0 otherwise.
    double doubleValue(const QString &key) const;
    // Boolean, nonzero number, or a text "YES"/"true" (any case) or a nonzero integer text.
    bool boolValue(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QVariantList> array(const QString &key) const;
    // An array whose elements are all texts.
    std::optional<QStringList> stringArray(const QString &key) const;
    std::optional<QVariantMap> dictionary(const QString &key) const;

    // Writes at once; an invalid or null value removes the key. False when the value's type
    // cannot be stored, the key is empty or the file could not be written (the store then
    // holds the key's earlier value, or none, and a later write does not carry the new one).
    bool setValue(const QString &key, const QVariant &value);
    bool setInteger(const QString &key, qint64 value) { return setValue(key, QVariant::fromValue(value)); }
    bool setDouble(const QString &key, double value) { return setValue(key, QVariant(value)); }
    bool setBool(const QString &key, bool value) { return setValue(key, QVariant(value)); }
    bool setString(const QString &key, const QString &value) { return setValue(key, QVariant(value)); }
    bool remove(const QString &key);
    // Why the last write did not reach the file: its disk without room, or the system's
    // reason. None after a write that did, and for a value refused before any writing.
    const std::optional<OwnerOnlyFile::Failure> &lastWriteFailure() const { return m_lastWriteFailure; }

    // Keys held in the file, sorted.
    QStringList storedKeys() const;
    // Every domain merged: launch arguments over the file over registered defaults.
    QVariantMap dictionaryRepresentation() const;
    // Values read when neither the launch arguments nor the file have the key; never written.
    void registerDefaults(const QVariantMap &defaults);
    // Picks up what other processes wrote to the file since the last read.
    void synchronize();

Q_SIGNALS:
    // A key's stored value changed through this store.
    void valueChanged(const QString &key);
    // A write of `key` did not reach the file; lastWriteFailure() says why. Sent once the
    // store holds the earlier value again, so a control that showed the new one can read
    // it back here.
    void writeFailed(const QString &key);

private:
    QVariant storedValue(const QString &key) const;
    void clearStatus();
    // Writes the pending changes; false when they did not reach the file.
    bool writeThrough();
    // writeThrough() of a change to `key`; where it fails, puts `previous` (invalid: none)
    // back in memory and sends writeFailed().
    bool writeOrRestore(const QString &key, const QVariant &previous);

    std::unique_ptr<QSettings> m_settings;
    std::optional<OwnerOnlyFile::Failure> m_lastWriteFailure;
    QVariantMap m_arguments;
    QVariantMap m_registered;
};
