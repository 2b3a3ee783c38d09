/*
 * Moves a stored session from one AuthSessionStore to another as a chain of asynchronous steps.
 * migrate() looks in the target first; a decodable session there ends the run, otherwise Run reads
 * the legacy record, copies it, reads the copy back, records its digest and only then removes the
 * legacy item. The steps share one Run, which lives until done() is called, so each path through
 * the chain has to end in exactly one done(). The future yields true once the copy has been
 * verified, and false on the paths that stop earlier.
 */
#include "backend/SessionStorageMigration.h"

#include "backend/AuthSessionStore.h"
#include "backend/BackendSession.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QPointer>

#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(keychainLog, "keychain")

namespace {

using Done = std::function<void(bool)>;

// Passing the context to then() runs the next step in that object's thread, and drops the step if
// the object is destroyed first.
void after(QFuture<SecretResult> future, QObject *context, std::function<void(const SecretResult &)> next)
{
    future.then(context, [next = std::move(next)](const SecretResult &result) { next(result); });
}

// The bytes live until the end of the full expression that logs them.
QByteArray text(const SecretResult &result)
{
    return result.detail.toUtf8();
}

// The stores and settings are held by reference, so the caller must keep them alive until the
// future finishes. The handlers capture a bare this, which stays valid because done owns the Run.
struct Run
{
    AuthSessionStore &legacy;
    AuthSessionStore &target;
    QString key;
    SettingsStore &defaults;
    QObject *context;
    Done done;

    void readLegacy()
    {
        after(legacy.retrieve(key), context, [this](const SecretResult &read) {
            if (read.status == SecretResult::Status::declined) {
                qCInfo(keychainLog, "the user declined the keychain prompt; the legacy session stays where it is");
                return done(false);
            }
            if (!read.succeeded()) {
                qCCritical(keychainLog, "legacy keychain read failed: %s", text(read).constData());
                return done(false);
            }
            // A successful read without a value means that no record exists under the key, which
            // is not an error.
            if (!read.value) {
                qCInfo(keychainLog, "no session in the legacy keychain; nothing to migrate");
                return done(false);
            }
            copy(*read.value);
        });
    }

    void copy(const QByteArray &bytes)
    {
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // Equal digests mean these exact bytes were already copied once. Since the target holds no
        // session now, copying them again would bring back one that was discarded.
        if (defaults.string(QLatin1String(SessionStorageMigration::digestKey)) == digest) {
            qCInfo(keychainLog, "legacy session was migrated before and later discarded; not migrating it again");
            return done(false);
        }
        after(target.store(key, bytes), context, [this, bytes, digest](const SecretResult &written) {
            if (!written.succeeded()) {
                qCCritical(keychainLog, "data-protection keychain write failed: %s", text(written).constData());
                return done(false);
            }
            after(target.retrieve(key), context, [this, bytes, digest](const SecretResult &back) {
                // An absent value also compares unequal to the bytes, so a write that left nothing
                // behind counts as failed and the legacy item survives.
                if (!back.succeeded() || back.value != bytes) {
                    qCCritical(keychainLog, "data-protection keychain write did not read back; legacy item kept");
                    return done(false);
                }
                // The digest is recorded before the removal, so a legacy item that cannot be
                // removed is still recognised by a later run.
                defaults.setString(QLatin1String(SessionStorageMigration::digestKey), digest);
                removeLegacy(bytes);
            });
        });
    }

    void removeLegacy(const QByteArray &bytes)
    {
        after(legacy.remove(key), context, [this, bytes](const SecretResult &removed) {
            if (!removed.succeeded()) {
                qCCritical(keychainLog, "session migrated; legacy item could not be removed: %s", text(removed).constData());
                // The answer is true even here, because it reports the copy and not the removal.
                return done(true);
            }
            after(target.retrieve(key), context, [this, bytes](const SecretResult &again) {
                if (again.succeeded() && again.value == bytes)
                    qCInfo(keychainLog, "session migrated; legacy item removed");
                else
                    qCCritical(keychainLog,
                               "removing the legacy item took the copy with it — the keychain flags are not being honoured");
                done(true);
            });
        });
    }
};

} // namespace

QFuture<bool> SessionStorageMigration::migrate(AuthSessionStore &legacy, AuthSessionStore &target, const QString &key,
                                               SettingsStore &defaults, QObject *context)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    auto run = std::make_shared<Run>(Run{legacy, target, key, defaults, context, {}});
    // The run keeps itself alive until it answers.
    run->done = [promise, run](bool copied) mutable {
        promise->addResult(copied);
        promise->finish();
        // Read before the move below empties the captured run.
        QObject *context = run->context;
        // done is a member of the Run it captures, so the two own each other until this move
        // breaks the cycle. Letting go at once could destroy the function and its Run while both
        // are still executing; the queued call holds the last reference until control is back in
        // the event loop.
        QMetaObject::invokeMethod(context, [keep = std::move(run)] {}, Qt::QueuedConnection);
    };
    after(target.retrieve(key), context, [raw = run.get()](const SecretResult &read) {
        if (!read.succeeded()) {
            qCCritical(keychainLog, "data-protection keychain read failed: %s", text(read).constData());
        } else if (read.value) {
            // Bytes that do not decode as a session must not block the migration, so they are
            // treated like an empty target and overwritten if a legacy session is copied.
            if (BackendSession::decode(*read.value, Clock::nowUtc())) {
                qCInfo(keychainLog, "session already in the data-protection keychain; legacy store not read");
                return raw->done(false);
            }
            qCCritical(keychainLog, "data-protection keychain holds something that is not a session; replacing it");
        }
        raw->readLegacy();
    });
    return future;
}
