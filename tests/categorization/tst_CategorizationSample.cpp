#include "categorization/TransactionCategorizer.h"

#include "CategorizerTesting.h"

#include <QFile>
#include <QSet>
#include <QTest>

// Labelled Belgian statement lines: how often the keyword categoriser agrees with
// the category a bookkeeper chose. Guards against regressions of the share.
class TestCategorizationSample : public QObject
{
    Q_OBJECT

    struct Line
    {
        Transaction transaction;
        QSet<QString> accepted;  // expected and also_ok, as raw values
    };
    QList<Line> m_lines;

    // The share reached with the current keyword matching; raise it when a change improves it.
    static constexpr int minimumHits = 87;

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(QString(TILLWISE_SHARED_DIR) + u"/categorisation-sample.tsv"_qs);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            QSKIP("categorisation sample absent");
        const QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n');
        const QStringList header = rows.value(0).split(u'\t');
        const auto column = [&](QStringView name) { return header.indexOf(name.toString()); };
        const qsizetype amount = column(u"amount"), counterparty = column(u"counterparty"),
                        description = column(u"description"), expected = column(u"expected"),
                        alsoOk = column(u"also_ok");
        QVERIFY(amount >= 0 && counterparty >= 0 && description >= 0 && expected >= 0 && alsoOk >= 0);
        for (qsizetype r = 1; r < rows.size(); ++r) {
            if (rows[r].trimmed().isEmpty())
                continue;
            const QStringList cells = rows[r].split(u'\t');
            QVERIFY2(cells.size() > alsoOk, qPrintable(rows[r]));
            QSet<QString> accepted{cells[expected]};
            for (const QString &other : cells[alsoOk].split(u',', Qt::SkipEmptyParts))
                accepted.insert(other.trimmed());
            for (const QString &raw : accepted)
                QVERIFY2(fromRawValue<TransactionCategory>(raw), qPrintable(raw));
            // An empty counterparty cell is a line without counterparty.
            const QString party = cells[counterparty].isEmpty() ? QString() : cells[counterparty];
            m_lines.append({categorizerTransaction(cells[amount], party, cells[description]), accepted});
        }
        QVERIFY(m_lines.size() > 100);
    }

    void share()
    {
        const TransactionCategorizer categorizer;
        int hits = 0;
        for (const Line &line : m_lines) {
            const TransactionCategorizer::Categorization answer = categorizer.categorize(line.transaction);
            // Left to the later cascade steps: not a hit here.
            const bool undecided = answer.category == TransactionCategory::other && answer.confidence == 0.3f;
            if (!undecided && line.accepted.contains(rawValue(answer.category)))
                ++hits;
        }
        qInfo("keyword categoriser: %d of %d sample lines right (%.1f%%)", hits, int(m_lines.size()),
              100.0 * hits / double(m_lines.size()));
        QVERIFY2(hits >= minimumHits, qPrintable(u"fewer than %1 lines right"_qs.arg(minimumHits)));
    }

    // The one-pass index of the categoriser finds exactly what the matching rule finds.
    void indexAgreesWithMatchingRule()
    {
        QStringList texts;
        for (const Line &line : m_lines) {
            texts << line.transaction.description() << line.transaction.counterparty().value_or(QString())
                  << TransactionCategorizer::combinedText(line.transaction);
        }
        const QString disagreement = indexDisagreement(texts);
        QVERIFY2(disagreement.isNull(), qPrintable(disagreement));
    }
};

QTEST_GUILESS_MAIN(TestCategorizationSample)
#include "tst_CategorizationSample.moc"
