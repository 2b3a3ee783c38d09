#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SettingsStore;

// What the user decided about detected subscriptions of one financial entity, keyed by
// counterparty key: confirmed (a subscription whatever the rules say) or rejected. Kept
// as one dictionary of raw values under the entity's prefix + "subscriptions.decisions";
// a key per counterparty would not do, as merchant keys may hold "/" or ".".
//
// Reads the store once, when made, and writes the whole dictionary after every change
// (also an unchanged one). GUI thread only; work elsewhere gets verdict(), a function over
// a copy. A write the store refuses is reported by the result and writeFailed(); the
// earlier decisions then hold.
class SubscriptionDecisions : public QObject
{
    Q_OBJECT

public:
    enum class Decision { confirmed, rejected };
    using Decisions = QHash<QString, Decision>;

    SubscriptionDecisions(SettingsStore &store, const QString &prefix, QObject *parent = nullptr);

    const QString &storageKey() const { return m_storageKey; }
    const Decisions &decisions() const;
    // Writes always; decisionsChanged() only when the dictionary differs.
    bool setDecisions(const Decisions &decisions);

    std::optional<Decision> decision(const QString &counterpartyKey) const;
    bool isSubscription(const QString &counterpartyKey, bool byDefault) const;
    qsizetype rejectedCount() const;

    // Each writes and signals, changed or not.
    bool confirm(const QString &counterpartyKey);
    bool reject(const QString &counterpartyKey);
    bool clearDecision(const QString &counterpartyKey);

    // Restored entries under the local ones: a key on both sides keeps its local decision.
    bool merge(const Decisions &incoming);

    // isSubscription over a copy of the current decisions, for detection on any thread.
    std::function<bool(const QString &, bool)> verdict() const;
    static std::function<bool(const QString &, bool)> verdict(Decisions decisions);

    static QString rawValue(Decision decision);
    static std::optional<Decision> fromRawValue(const QString &raw);

Q_SIGNALS:
    void decisionsChanged();
    void writeFailed(const QString &key);

private:
    void assertThread() const;
    bool write();
    bool set(const QString &counterpartyKey, std::optional<Decision> decision);

    SettingsStore &m_store;
    QString m_storageKey;
    Decisions m_decisions;
};
