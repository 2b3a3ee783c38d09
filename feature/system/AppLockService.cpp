/*
 * Keeps the locked state and checks PINs against a verifier stored in the secret store beside the
 * count of wrong tries and the end of the wait. Setting, verifying and removing a PIN are queued
 * steps that run one at a time, since each spans several asynchronous calls on the same item; a
 * step's done callback starts the next. Results come back through futures, with the continuations
 * run in this object's context. Whether the lock is enabled is kept in the settings, not in the
 * item.
 */
#include "system/AppLockService.h"

#include "backend/BackendErrors.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/SecretStore.h"
#include "system/PinVerifier.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

const QString service = QString::fromLatin1(KeychainService::service);
const QString account = QString::fromLatin1(KeychainService::pinAccount);

PinResult failure(PinResult::Status status, QString message, qint64 wait = 0)
{
    return PinResult{status, std::move(message), wait};
}

PinResult waiting(qint64 seconds)
{
    return failure(PinResult::Status::waiting, L10n::format(u"pin_try_again_in", {seconds}), seconds);
}

// Shared because QPromise can only be moved, while the std::function steps and callbacks that
// carry it must be copyable.
template<typename T>
std::shared_ptr<QPromise<T>> started()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

void settle(const std::shared_ptr<QPromise<PinResult>> &promise, PinResult result)
{
    promise->addResult(std::move(result));
    promise->finish();
}

} // namespace

AppLockService::AppLockService(SecretStore &secrets, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_secrets(secrets), m_settings(settings)
{
    // Set directly rather than through setLocked(), so construction emits no lockedChanged.
    m_locked = isEnabled();
}

bool AppLockService::isEnabled() const
{
    return m_settings.boolValue(QLatin1String(enabledKey));
}

// Disabling also unlocks, as nothing should stay locked behind a lock that is off; enabling does
// not lock until lockIfEnabled() is called.
void AppLockService::setEnabled(bool enabled)
{
    m_settings.setBool(QLatin1String(enabledKey), enabled);
    if (!enabled)
        setLocked(false);
}

void AppLockService::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    Q_EMIT lockedChanged(locked);
}

void AppLockService::lockIfEnabled()
{
    if (isEnabled())
        setLocked(true);
}

void AppLockService::unlock()
{
    setLocked(false);
}

qint64 AppLockService::waitAfter(int failures)
{
    if (failures < freeAttempts)
        return 0;
    // The failure that reaches freeAttempts brings firstWaitSeconds and each later one doubles it:
    // freeAttempts + 2 failures give four times the first wait, up to the longest. The loop stops
    // at the longest wait, so a huge count cannot overflow the product.
    qint64 wait = firstWaitSeconds;
    for (int i = freeAttempts; i < failures && wait < longestWaitSeconds; ++i)
        wait *= 2;
    return std::min(wait, longestWaitSeconds);
}

// The keyring item: the verifier's text, the wrong PINs in a row and the end of the wait.
struct AppLockService::Item
{
    QByteArray verifier;
    int failures = 0;
    std::optional<QDateTime> retryAfter;
    // Set when the counts came from the settings; not encoded, it only tells attempt() to clear
    // them there once the item is rewritten.
    bool olderForm = false;

    // Appends two fields to the verifier's four, and the total of six is how a reader tells this
    // form from the older one. Three failures without a wait end in $3$0, as zero stands for no
    // wait.
    QByteArray encoded() const
    {
        return verifier + '$' + QByteArray::number(failures) + '$'
               + QByteArray::number(retryAfter ? retryAfter->toSecsSinceEpoch() : 0);
    }
    // Seconds still to wait now; none when the wait is over. A clock set back does not
    // stretch it beyond its longest.
    std::optional<qint64> secondsToWait() const
    {
        if (!retryAfter)
            return std::nullopt;
        const qint64 seconds = Clock::now().secsTo(*retryAfter);
        if (seconds <= 0)
            return std::nullopt;
        return std::min(seconds, longestWaitSeconds);
    }
};

namespace {

// The verifier of a stored item, of either form; the older form is the verifier alone.
std::optional<PinVerifier::Verifier> verifierOf(const QByteArray &stored)
{
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() == 6)
        return PinVerifier::parse(parts.mid(0, 4).join('$'));
    return PinVerifier::parse(stored);
}

} // namespace

AppLockService::Item AppLockService::itemFrom(const QByteArray &stored) const
{
    Item item;
    const QList<QByteArray> parts = stored.split('$');
    item.verifier = parts.mid(0, 4).join('$');
    if (parts.size() == 6) {
        bool ok = false;
        const int failures = parts[4].toInt(&ok);
        // An unreadable or negative count becomes freeAttempts, not zero, so a damaged item does
        // not give the free tries back.
        item.failures = ok && failures >= 0 ? failures : freeAttempts;
        const qint64 until = parts[5].toLongLong(&ok);
        if (!ok || until < 0)
            item.retryAfter = Clock::now().addSecs(longestWaitSeconds);
        else if (until > 0)
            item.retryAfter = QDateTime::fromSecsSinceEpoch(until, Qt::UTC);
        return item;
    }
    // The older form: the counts were in the settings.
    item.olderForm = true;
    item.failures = std::max(0, int(m_settings.integer(QLatin1String(legacyFailedAttemptsKey))));
    item.retryAfter = m_settings.date(QLatin1String(legacyRetryAfterKey));
    return item;
}

void AppLockService::clearLegacyCounts()
{
    m_settings.remove(QLatin1String(legacyFailedAttemptsKey));
    m_settings.remove(QLatin1String(legacyRetryAfterKey));
}

// Starts the step at once when none is running, otherwise leaves it for runNext(). Each step must
// call done exactly once on every path: without it the queue stands still, and a second call would
// let two steps overlap.
void AppLockService::enqueue(Step step)
{
    m_queue.append(std::move(step));
    if (!m_busy)
        runNext();
}

void AppLockService::runNext()
{
    if (m_queue.isEmpty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Step step = m_queue.takeFirst();
    // The callback may outlive the service, so it holds a guarded pointer and does nothing once
    // the service is gone.
    QPointer<AppLockService> self(this);
    step([self] {
        if (self)
            self->runNext();
    });
}

// Reads outside the queue, so it may still see the item as it was before a queued setPIN() or
// removePIN(). A stored text that does not parse counts as no PIN.
QFuture<bool> AppLockService::hasPIN()
{
    return m_secrets.read(service, account).then(this, [](const SecretResult &read) {
        return read.value && verifierOf(*read.value).has_value();
    });
}

QFuture<PinResult> AppLockService::setPIN(const QString &pin)
{
    // Counted in code points: a character that takes two UTF-16 units counts once. A short PIN is
    // answered without entering the queue.
    if (pin.toUcs4().size() < minimumLength)
        return readyFuture(failure(PinResult::Status::tooShort, L10n::format(u"pin_too_short", {qint64(minimumLength)})));
    auto promise = started<PinResult>();
    enqueue([this, pin, promise](std::function<void()> done) {
        // The verifier is made in the thread pool, and the continuation returns to this object's
        // thread before members are used.
        QtConcurrent::run([pin] { return PinVerifier::make(pin); })
            .then(this, [this, promise, done](const QByteArray &verifier) {
                if (verifier.isEmpty()) {
                    settle(promise, failure(PinResult::Status::keyringFailed, L10n::pin_save_error()));
                    return done();
                }
                // A fresh item has no failures and no wait, so a new PIN does not inherit the old
                // one's count.
                Item item;
                item.verifier = verifier;
                m_secrets.write(service, account, item.encoded()).then(this, [this, promise, done](const SecretResult &written) {
                    if (!written.succeeded()) {
                        settle(promise, failure(PinResult::Status::keyringFailed, BackendErrors::secretStoreText(written)));
                        return done();
                    }
                    clearLegacyCounts();
                    settle(promise, PinResult{PinResult::Status::done, {}, 0});
                    done();
                });
            });
    });
    return promise->future();
}

QFuture<PinResult> AppLockService::verifyPIN(const QString &pin)
{
    auto promise = started<PinResult>();
    enqueue([this, pin, promise](std::function<void()> done) { attempt(pin, promise, std::move(done)); });
    return promise->future();
}

// One try: read the item, write it back with the failure already added, compare in the pool, then
// clear the count on a match. Every way out goes through finish, which settles the promise and
// frees the queue.
void AppLockService::attempt(const QString &pin, const std::shared_ptr<QPromise<PinResult>> &promise,
                             std::function<void()> done)
{
    auto finish = [promise, done](PinResult result) {
        settle(promise, std::move(result));
        done();
    };
    m_secrets.read(service, account).then(this, [this, pin, finish](const SecretResult &read) {
        if (!read.succeeded())
            return finish(failure(PinResult::Status::keyringFailed, BackendErrors::secretStoreText(read)));
        const std::optional<PinVerifier::Verifier> parsed = read.value ? verifierOf(*read.value) : std::nullopt;
        if (!parsed)
            return finish(failure(PinResult::Status::noPin, L10n::incorrect_pin()));
        const PinVerifier::Verifier verifier = *parsed;
        Item item = itemFrom(*read.value);
        // During a wait even the right PIN is turned away, uncompared and uncounted.
        if (const std::optional<qint64> wait = item.secondsToWait())
            return finish(waiting(*wait));
        // Counted before the derivation starts: a try cut short still counts.
        const bool olderForm = item.olderForm;
        item.olderForm = false;
        item.failures += 1;
        // The wait is stored along with the raised count, before it is known whether the PIN
        // matches; a match removes both below.
        if (const qint64 wait = waitAfter(item.failures); wait > 0)
            item.retryAfter = Clock::now().addSecs(wait);
        else
            item.retryAfter.reset();
        m_secrets.write(service, account, item.encoded()).then(this, [this, pin, finish, item, verifier, olderForm](const SecretResult &written) {
            // When the count cannot be saved the PIN is not compared, or tries could go uncounted.
            if (!written.succeeded())
                return finish(failure(PinResult::Status::keyringFailed, BackendErrors::secretStoreText(written)));
            // Only now does the item hold the counts; cleared earlier, a failed write would have
            // lost them.
            if (olderForm)
                clearLegacyCounts();
            QtConcurrent::run([pin, verifier] { return PinVerifier::matches(pin, verifier); })
                .then(this, [this, finish, item](bool matched) {
                    if (!matched) {
                        // A wrong PIN that brought a wait is answered with the wait, one still
                        // within the free tries with wrongPin.
                        if (const std::optional<qint64> wait = item.secondsToWait())
                            return finish(waiting(*wait));
                        return finish(failure(PinResult::Status::wrongPin, L10n::incorrect_pin()));
                    }
                    Item cleared = item;
                    cleared.failures = 0;
                    cleared.retryAfter.reset();
                    // The PIN was right whether or not the count could be cleared.
                    m_secrets.write(service, account, cleared.encoded()).then(this, [this, finish](const SecretResult &) {
                        setLocked(false);
                        finish(PinResult{PinResult::Status::done, {}, 0});
                    });
                });
        });
    });
}

// Not a queued step itself: it queues verifyPIN() and then setPIN(), and a step waiting for those
// would block the queue they need. Steps queued in the meantime may run between the two. A correct
// current PIN also unlocks, as in any verification.
QFuture<PinResult> AppLockService::changePIN(const QString &current, const QString &newPin)
{
    auto promise = started<PinResult>();
    verifyPIN(current).then(this, [this, promise, newPin](const PinResult &checked) {
        if (!checked.ok()) {
            // A wrong PIN or a running wait locks the app, even if it was open; a keyring failure
            // or a missing PIN leaves the state alone.
            if (checked.status == PinResult::Status::wrongPin || checked.status == PinResult::Status::waiting)
                setLocked(true);
            return settle(promise, checked);
        }
        setPIN(newPin).then(this, [promise](const PinResult &set) { settle(promise, set); });
    });
    return promise->future();
}

QFuture<void> AppLockService::removePIN()
{
    auto promise = started<void>();
    // Queued so that a try already under way cannot write its item back after the removal.
    enqueue([this, promise](std::function<void()> done) {
        m_secrets.remove(service, account).then(this, [this, promise, done](const SecretResult &) {
            clearLegacyCounts();
            setEnabled(false);
            setLocked(false);
            promise->finish();
            done();
        });
    });
    return promise->future();
}

QFuture<bool> AppLockService::unlockWithBiometrics()
{
    // Answers false at once and leaves the locked state as it is.
    return readyFuture(false);
}
