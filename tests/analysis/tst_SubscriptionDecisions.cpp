/*
 * Checks how confirmed and rejected subscriptions are kept, counted and merged. Each test takes a
 * new settings store from freshStore(), builds decisions on it, and often reads the file back
 * through storedAgain(), so that memory and disk are compared separately. A signal spy counts the
 * change notices, which do not always go together with a write.
 */
#include "analysis/SubscriptionDecisions.h"
#include "core/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Decision = SubscriptionDecisions::Decision;

// The directory is declared before the store, so it is destroyed after it and the file's folder
// exists for as long as the store does.
class TestSubscriptionDecisions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    int m_files = 0;

    // Every call uses a new file name, so nothing carries over between tests. It also destroys the
    // previous store, so a reference or a decisions object from an earlier call must not be used
    // afterwards.
    SettingsStore &freshStore()
    {
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.json").arg(++m_files)));
        return *m_store;
    }

    // What a fresh store over the same file reads back.
    QVariantMap storedAgain(const QString &key) const
    {
        // A second store on the same path sees only what has reached the file, not what the first
        // one holds in memory. A key that is absent reads as an empty map.
        SettingsStore again(m_store->filePath());
        return again.dictionary(key).value_or(QVariantMap());
    }

private Q_SLOTS:
    void nothingStored()
    {
        SubscriptionDecisions decisions(freshStore(), QString());
        QCOMPARE(decisions.storageKey(), QStringLiteral("subscriptions.decisions"));
        QVERIFY(decisions.decisions().isEmpty());
        QCOMPARE(decisions.rejectedCount(), 0);
        QCOMPARE(decisions.decision(QStringLiteral("a")), std::nullopt);
        // Building the object and reading from it must not create the entry.
        QVERIFY(!m_store->contains(decisions.storageKey()));
    }

    void malformedEntriesDropAlone_data()
    {
        QTest::addColumn<QVariant>("odd");
        QTest::newRow("unknown text") << QVariant(QStringLiteral("maybe"));
        QTest::newRow("number") << QVariant(7);
        QTest::newRow("Boolean") << QVariant(true);
        // The array holds a valid word, but the value itself is not text, so it is dropped like
        // the others.
        QTest::newRow("array") << QVariant(QVariantList{QStringLiteral("rejected")});
    }
    void malformedEntriesDropAlone()
    {
        QFETCH(QVariant, odd);
        SettingsStore &store = freshStore();
        store.setValue(QStringLiteral("subscriptions.decisions"),
                       QVariantMap{{QStringLiteral("a"), QStringLiteral("rejected")}, {QStringLiteral("b"), odd}});
        SubscriptionDecisions decisions(store, QString());
        QCOMPARE(decisions.decisions(), (SubscriptionDecisions::Decisions{{QStringLiteral("a"), Decision::rejected}}));
        // The next save writes only the entries that were understood, so the odd value under b
        // disappears from the file while a survives.
        decisions.confirm(QStringLiteral("c"));
        QCOMPARE(storedAgain(QStringLiteral("subscriptions.decisions")),
                 (QVariantMap{{QStringLiteral("a"), QStringLiteral("rejected")},
                              {QStringLiteral("c"), QStringLiteral("confirmed")}}));
    }

    void verdictsAndCount()
    {
        SubscriptionDecisions decisions(freshStore(), QString());
        QSignalSpy changed(&decisions, &SubscriptionDecisions::decisionsChanged);
        decisions.reject(QStringLiteral("a"));
        decisions.reject(QStringLiteral("b"));
        decisions.confirm(QStringLiteral("c"));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(decisions.rejectedCount(), 2);
        // A decision overrides the flag passed in: a is rejected despite true and c is confirmed
        // despite false. For the undecided z the flag itself is returned.
        QVERIFY(!decisions.isSubscription(QStringLiteral("a"), true));
        QVERIFY(decisions.isSubscription(QStringLiteral("c"), false));
        QVERIFY(decisions.isSubscription(QStringLiteral("z"), true));
        QVERIFY(!decisions.isSubscription(QStringLiteral("z"), false));

        // The verdict holds a copy: later decisions do not reach it.
        const auto verdict = decisions.verdict();
        decisions.confirm(QStringLiteral("a"));
        QVERIFY(!verdict(QStringLiteral("a"), true));
        QVERIFY(verdict(QStringLiteral("c"), false));
        QVERIFY(verdict(QStringLiteral("z"), true));

        // Clearing an undecided key still writes and signals.
        changed.clear();
        // The entry is removed behind the object's back. Finding all three decisions in the file
        // afterwards proves that clearDecision() wrote the whole set again from memory.
        m_store->remove(decisions.storageKey());
        decisions.clearDecision(QStringLiteral("nothing"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedAgain(decisions.storageKey()).size(), 3);
    }

    void mergeKeepsLocalDecisions()
    {
        SubscriptionDecisions decisions(freshStore(), QStringLiteral("entity.E1."));
        decisions.reject(QStringLiteral("a"));
        // The spy starts after the first rejection, so it counts merges only.
        QSignalSpy changed(&decisions, &SubscriptionDecisions::decisionsChanged);
        // A local decision wins over the incoming one, so a stays rejected and only b is new. The
        // merge sends one signal as a whole.
        decisions.merge({{QStringLiteral("a"), Decision::confirmed}, {QStringLiteral("b"), Decision::rejected}});
        QCOMPARE(decisions.decisions(), (SubscriptionDecisions::Decisions{{QStringLiteral("a"), Decision::rejected},
                                                                          {QStringLiteral("b"), Decision::rejected}}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedAgain(QStringLiteral("entity.E1.subscriptions.decisions")).size(), 2);

        // Nothing new: written again, no signal.
        m_store->remove(decisions.storageKey());
        decisions.merge({{QStringLiteral("b"), Decision::confirmed}});
        // The count is still 1 from the first merge. The incoming verdict for b is ignored because
        // b already has one, yet both entries are back in the file.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedAgain(decisions.storageKey()).size(), 2);
    }

    void entitiesKeepApart()
    {
        SettingsStore &store = freshStore();
        {
            // Both objects share one store and differ only in their key prefix. They go out of
            // scope before new ones are built, so the checks below see what was stored, not what
            // these held in memory.
            SubscriptionDecisions mine(store, QString());
            SubscriptionDecisions theirs(store, QStringLiteral("entity.E2."));
            mine.reject(QStringLiteral("netflix"));
            theirs.confirm(QStringLiteral("netflix"));
            // Merchant keys may hold separators; they stay keys of the one dictionary.
            theirs.reject(QStringLiteral("a/b.c"));
        }
        SubscriptionDecisions mine(store, QString());
        SubscriptionDecisions theirs(store, QStringLiteral("entity.E2."));
        QCOMPARE(mine.decision(QStringLiteral("netflix")), Decision::rejected);
        QCOMPARE(theirs.decision(QStringLiteral("netflix")), Decision::confirmed);
        QCOMPARE(theirs.decision(QStringLiteral("a/b.c")), Decision::rejected);
        // One entry shows that neither the other entity's netflix decision nor its a/b.c key
        // leaked into this set.
        QCOMPARE(mine.decisions().size(), 1);
    }
};

// The settings and signals used here need only a core application, so no GUI is started.
QTEST_GUILESS_MAIN(TestSubscriptionDecisions)
#include "tst_SubscriptionDecisions.moc"
