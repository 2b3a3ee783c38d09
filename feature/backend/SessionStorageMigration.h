#pragma once

#include <QFuture>
#include <QString>

class AuthSessionStore;
class QObject;
class SettingsStore;

// Moves a session that an earlier build left in a legacy store into the application's
// store, once: copy, read back, remember the copy's SHA-256 under
// "keychain.migratedLegacySessionDigest", then remove the legacy item. A session that was
// moved once and later discarded is never brought back. Every step is logged under
// "keychain" (never the bytes); nothing fails to the caller. Linux builds have no legacy
// store, so in the program it ends at "nothing to migrate". GUI thread; the stores and the
// settings must outlive the answer. Answers whether the session was copied.
namespace SessionStorageMigration {

inline constexpr const char *digestKey = "keychain.migratedLegacySessionDigest";

QFuture<bool> migrate(AuthSessionStore &legacy, AuthSessionStore &target, const QString &key, SettingsStore &defaults,
                      QObject *context);

} // namespace SessionStorageMigration
