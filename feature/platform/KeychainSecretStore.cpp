/*
 * Turns each secret-store call into one QtKeychain job and answers through a QFuture. read(),
 * write() and remove() differ only in the job type and its setup: run() configures and starts the
 * job, and the job's finished handler passes the outcome through resultOf() into the promise
 * behind the future. An error code that QtKeychain leaves vague leads to a look at the session
 * bus, to tell a missing keyring from another failure.
 */
#include "platform/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPromise>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

const QStringList keyringServices{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                  QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};

// Whether a keyring can be reached at all: a session bus with a Secret Service or a
// wallet on it, running or one the bus can start.
bool keyringReachable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    // One running service settles the question. Otherwise the names the bus can start are fetched,
    // so a wallet that has not been launched yet still counts as reachable.
    for (const QString &service : keyringServices) {
        if (names->isServiceRegistered(service).value())
            return true;
    }
    const QStringList startable = names->activatableServiceNames().value();
    return std::any_of(keyringServices.cbegin(), keyringServices.cend(),
                       [&startable](const QString &service) { return startable.contains(service); });
}

// QtKeychain names a missing keyring only sometimes (NoBackendAvailable); without a bus,
// or with no Secret Service on it, the call fails with the D-Bus error as text.
bool isMissingKeyring(const QKeychain::Job &job)
{
    // The text is matched first because that spares the bus lookups; an error with other wording
    // counts as a missing keyring only when none can be reached.
    const QString text = job.errorString();
    if (text.contains(u"ServiceUnknown") || text.contains(u"was not provided by any .service files"))
        return true;
    return !keyringReachable();
}

SecretResult resultOf(const QKeychain::Job &job, std::optional<QByteArray> bytes)
{
    using S = SecretResult::Status;
    const QString detail = QStringLiteral("QtKeychain error %1: %2").arg(int(job.error())).arg(job.errorString());
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretResult::done(std::move(bytes));
    case QKeychain::EntryNotFound:
        return SecretResult::missing();
    case QKeychain::AccessDeniedByUser:
        return SecretResult::failure(S::declined, int(job.error()), detail);
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretResult::failure(S::unavailable, int(job.error()), detail);
    // The remaining codes do not tell the two cases apart: the same code becomes `unavailable` on
    // a desktop without a keyring and `failed` where one is reachable and the text names no
    // missing service.
    default:
        return SecretResult::failure(isMissingKeyring(job) ? S::unavailable : S::failed, int(job.error()), detail);
    }
}

template<typename JobType, typename Setup>
QFuture<SecretResult> run(const QString &service, const QString &account, Setup setup)
{
    Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "KeychainSecretStore",
               "used off the GUI thread");
    auto *job = new JobType(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    setup(*job);
    // The handler shares ownership of the promise, since this function returns before the job has
    // finished.
    auto promise = std::make_shared<QPromise<SecretResult>>();
    promise->start();
    // Connected before start(), so that the outcome cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
        std::optional<QByteArray> bytes;
        // Only the read job has binaryData(), so the cast is compiled for that type alone; a
        // write, a removal or a failed read leaves `bytes` empty.
        if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
            if (finished->error() == QKeychain::NoError)
                bytes = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
        }
        promise->addResult(resultOf(*finished, std::move(bytes)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

} // namespace

SecretStore::~SecretStore() = default;

SecretStore &SecretStore::system()
{
    static KeychainSecretStore store;
    return store;
}

QFuture<SecretResult> KeychainSecretStore::read(const QString &service, const QString &account)
{
    return run<QKeychain::ReadPasswordJob>(service, account, [](QKeychain::ReadPasswordJob &) {});
}

QFuture<SecretResult> KeychainSecretStore::write(const QString &service, const QString &account, const QByteArray &bytes)
{
    // Capturing by reference is enough: run() calls the setup before it returns, while the
    // caller's bytes still exist.
    return run<QKeychain::WritePasswordJob>(service, account,
                                            [&bytes](QKeychain::WritePasswordJob &job) { job.setBinaryData(bytes); });
}

QFuture<SecretResult> KeychainSecretStore::remove(const QString &service, const QString &account)
{
    return run<QKeychain::DeletePasswordJob>(service, account, [](QKeychain::DeletePasswordJob &) {});
}
