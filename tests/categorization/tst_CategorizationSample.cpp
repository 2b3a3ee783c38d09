#include "TestPaths.h"
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "categorization/TransactionCategorizer.h"
#include "persistence/ModelContainer.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"

#include "CategorizerTesting.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Labelled Belgian statement lines: how often the keyword categoriser and the whole
// cascade agree with the category a bookkeeper chose, and how often they are sure and
// wrong. Guards against regressions of both. The lines are a yardstick only: nothing
// of them goes into the keyword lists, the vocabulary or the model's training.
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
    static constexpr int minimumHits = 94;
    // The whole cascade on a current account, without and with the built-in model.
    static constexpr int minimumCascadeHitsWithoutModel = 94;
    static constexpr int minimumCascadeHitsWithModel = 130;
    // Wrong answers at 0.8 or more, the worst kind: lower these when a change cuts them.
    static constexpr int maximumSureMissesWithoutModel = 8;
    static constexpr int maximumSureMissesWithModel = 8;

    struct CascadeCounts
    {
        int hits = 0;
        int sureMisses = 0;  // wrong at confidence 0.8 or more
        int byModel = 0;
    };

    CascadeCounts cascade(std::shared_ptr<TransactionClassifying> classifier) const
    {
        QTemporaryDir dir;
        auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                                ModelConfiguration::onDisk(dir.filePath(u"sample.store"_qs)))
                             .value();
        SmartCategorizationService service(container->mainContext(), std::move(classifier));
        CascadeCounts counts;
        for (const Line &line : m_lines) {
            const CategorizationResult r = service.categorize(line.transaction, AccountType::current, std::nullopt);
            const bool undecided = r.source == CategorizationSource::fallback;
            if (!undecided && line.accepted.contains(rawValue(r.category)))
                ++counts.hits;
            else if (r.confidence >= 0.8f)
                ++counts.sureMisses;
            // SAMPLE_MISSES=1 lists the misses (accepted, amount, answer, what the model saw) to
            // judge a change by; never to copy names from.
            if (qEnvironmentVariableIsSet("SAMPLE_MISSES") && !(!undecided && line.accepted.contains(rawValue(r.category))))
                qInfo("MISS %s | %s | %s@%.2f %s | %s", qPrintable(QStringList(line.accepted.values()).join(u',')),
                      qPrintable(line.transaction.amount().toString()), qPrintable(rawValue(r.category)), r.confidence,
                      qPrintable(rawValue(r.source)), qPrintable(EmbeddingService::modelText(EmbeddingService::normalizedTransactionText(line.transaction))));
        }
        counts.byModel = int(service.mlModelCount());
        return counts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(TestPaths::sharedDir() + u"/categorisation-sample.tsv"_qs);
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

    void cascadeShare()
    {
        const CascadeCounts without = cascade(nullptr);
        const CascadeCounts with = cascade(std::make_shared<MLCategorizationService>());
        const double total = double(m_lines.size());
        qInfo("cascade without model: %d of %d right (%.1f%%), %d wrong at 0.8 or more", without.hits,
              int(m_lines.size()), 100.0 * without.hits / total, without.sureMisses);
        qInfo("cascade with model: %d of %d right (%.1f%%), %d wrong at 0.8 or more, %d decided by the model",
              with.hits, int(m_lines.size()), 100.0 * with.hits / total, with.sureMisses, with.byModel);
        QVERIFY2(without.hits >= minimumCascadeHitsWithoutModel, qPrintable(QString::number(without.hits)));
        QVERIFY2(with.hits >= minimumCascadeHitsWithModel, qPrintable(QString::number(with.hits)));
        QVERIFY2(without.sureMisses <= maximumSureMissesWithoutModel, qPrintable(QString::number(without.sureMisses)));
        QVERIFY2(with.sureMisses <= maximumSureMissesWithModel, qPrintable(QString::number(with.sureMisses)));
        QVERIFY(with.hits > without.hits);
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
