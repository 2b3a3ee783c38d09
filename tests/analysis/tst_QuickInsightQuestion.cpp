/*
 * Checks the fixed questions offered for quick insights and the chat messages that can hold an
 * answer. Questions are tested for their raw values, order, texts and icon; messages for their
 * identity and for the optional detail, a variant whose held alternative tells what kind of answer
 * it is.
 */
#include "analysis/ChatMessage.h"
#include "analysis/QuickInsightQuestion.h"

#include <QLocale>
#include <QSet>
#include <QTest>

class TestQuickInsightQuestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("question");  // -1: none
        // Only the exact raw value finds a question; the key of its text or another capitalisation
        // does not.
        QTest::newRow("raw value") << "forecastEndOfMonth" << int(QuickInsightQuestion::forecastEndOfMonth);
        QTest::newRow("text key") << "q_forecast" << -1;
        QTest::newRow("capitalised") << "SavingsRate" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void rawValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, question);
        const std::optional<QuickInsightQuestion> found = fromRawValue<QuickInsightQuestion>(raw);
        QCOMPARE(found ? int(*found) : -1, question);
    }

    void casesInOrder()
    {
        QStringList raws;
        QSet<QString> texts;
        for (QuickInsightQuestion question : allCases<QuickInsightQuestion>()) {
            raws.append(rawValue(question));
            texts.insert(displayName(question));
            // What is shown must be a real text and not the bare key.
            QVERIFY(displayName(question) != localizationKey(question));
        }
        QCOMPARE(raws, (QStringList{"topSpendingCategory", "monthOverMonth", "biggestExpense", "restaurantSpending",
                                    "subscriptionTotal", "savingsRate", "dailyAverage", "forecastEndOfMonth"}));
        // A set drops duplicates, so two questions with the same wording would give fewer than
        // eight.
        QCOMPARE(texts.size(), 8);
        QCOMPARE(iconName(QuickInsightQuestion::restaurantSpending), QStringLiteral("fork.knife"));
    }

    void messages()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Role, text and time are the same in both messages, so only the id tells them apart.
        const ChatMessage a{QUuid::createUuid(), ChatMessage::Role::user, QStringLiteral("Hi"), std::nullopt, now};
        const ChatMessage b{QUuid::createUuid(), ChatMessage::Role::user, QStringLiteral("Hi"), std::nullopt, now};
        QVERIFY(a.id != b.id);
        const ChatMessage answer{QUuid::createUuid(), ChatMessage::Role::assistant, QStringLiteral("Nothing yet"),
                                 InsightDetail::categoryBreakdown({}), now};
        QVERIFY(answer.detail);
        // std::get_if returns null when the variant holds another alternative, hence the check
        // before the pointer is used.
        const auto *breakdown = std::get_if<InsightDetail::CategoryBreakdown>(&answer.detail->value);
        QVERIFY(breakdown);
        QVERIFY(breakdown->shares.isEmpty());
        const InsightDetail single = InsightDetail::singleValue(QStringLiteral("Per day"), Decimal(12));
        // The index counts from zero, so a single value is the fourth alternative; reordering the
        // variant would break this.
        QCOMPARE(single.value.index(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestQuickInsightQuestion)
#include "tst_QuickInsightQuestion.moc"
