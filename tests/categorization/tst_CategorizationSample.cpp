#include "TestPaths.h"
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "categorization/TransactionCategorizer.h"
#include "persistence/ModelContainer.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"

#include "CategorizerTesting.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Labelled Belgian statement lines: how often the keyword categoriser and the whole
// cascade agree with the category a bookkeeper chose, and how often they are sure and
// wrong. Three sets: the shared sample, the project's own lines (data/belgian-lines.tsv,
// written by hand) and the blind lines (data/blind-lines.tsv, written by someone who
// never saw the tables, the vocabulary or the model). Guards against regressions of all
// three. The lines are a yardstick only: nothing of them goes into the keyword lists, the
// vocabulary or the model's training, and the blind set's misses are never listed, so
// that it keeps telling how the categoriser does on lines nobody shaped it on.
class TestCategorizationSample : public QObject
{
    Q_OBJECT

    struct Line
    {
        Transaction transaction;
        QSet<QString> accepted;  // expected and also_ok, as raw values
        bool business = false;   // on an account of a company
    };
    QList<Line> m_sample;
    QList<Line> m_own;
    QList<Line> m_blind;

    // Floors reached with the current keyword data and model; raise them when a change
    // improves a figure, never lower them. Wrong answers at 0.8 or more are the worst kind:
    // nobody looks at a confident answer. (They were lowered once, by the lines labelled
    // transfers whose only sign of one is the bank's wording, "overschrijving" and the
    // like: a transfer is money between the user's own accounts, which only the import
    // commit knows, by the counterparty's account, so no text alone makes one.)
    struct Floors
    {
        int keywordHits;
        int keywordSureMisses;
        int cascadeHitsWithoutModel;
        int cascadeSureMissesWithoutModel;
        int cascadeHitsWithModel;
        int cascadeSureMissesWithModel;
    };
    static constexpr Floors sampleFloors{108, 0, 108, 0, 142, 2};
    static constexpr Floors ownFloors{278, 1, 278, 1, 343, 2};
    static constexpr Floors blindFloors{453, 35, 500, 35, 686, 21};

    struct Counts
    {
        int hits = 0;
        int sureMisses = 0;  // wrong at confidence 0.8 or more
        int byModel = 0;
    };

    // Never for the blind set.
    static bool listMisses(bool blind) { return !blind && qEnvironmentVariableIsSet("SAMPLE_MISSES"); }

    // SAMPLE_MISSES=1 lists the misses (accepted, amount, answer, what the model saw) to
    // judge a change by; never to copy names from.
    static void reportMiss(const char *step, const Line &line, TransactionCategory category, float confidence,
                           const QString &source)
    {
        qInfo("MISS %s %s | %s | %s@%.2f %s | %s", step, qPrintable(QStringList(line.accepted.values()).join(u',')),
              qPrintable(line.transaction.amount().toString()), qPrintable(rawValue(category)), confidence,
              qPrintable(source),
              qPrintable(EmbeddingService::modelText(EmbeddingService::normalizedTransactionText(line.transaction))));
    }

    static Counts keywordStep(const QList<Line> &lines, bool blind)
    {
        const TransactionCategorizer categorizer;
        Counts counts;
        for (const Line &line : lines) {
            const TransactionCategorizer::Categorization answer = categorizer.categorize(line.transaction);
            // Left to the later cascade steps: not a hit here, and not wrong either.
            const bool undecided = answer.category == TransactionCategory::other && answer.confidence == 0.3f;
            if (!undecided && line.accepted.contains(rawValue(answer.category)))
                ++counts.hits;
            else if (!undecided && answer.confidence >= 0.8f)
                ++counts.sureMisses;
            if (listMisses(blind) && !(!undecided && line.accepted.contains(rawValue(answer.category))))
                reportMiss("keyword", line, answer.category, answer.confidence, u"builtInRules"_qs);
        }
        return counts;
    }

    static Counts cascade(const QList<Line> &lines, std::shared_ptr<TransactionClassifying> classifier, bool blind)
    {
        QTemporaryDir dir;
        auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                                ModelConfiguration::onDisk(dir.filePath(u"sample.store"_qs)))
                             .value();
        // A business line is on the business account of a company.
        const QUuid company = QUuid::createUuid();
        container->mainContext().insert(std::make_shared<FinancialEntity>(
            company, u"Atelier"_qs, EntityKind::company, u"BE"_qs, u"EUR"_qs, std::nullopt, u"blue"_qs, 0));
        if (!container->mainContext().save())
            qFatal("cannot store the company");
        const bool withModel = classifier != nullptr;
        SmartCategorizationService service(container->mainContext(), std::move(classifier));
        Counts counts;
        for (const Line &line : lines) {
            const CategorizationResult r =
                line.business ? service.categorize(line.transaction, AccountType::business, company)
                              : service.categorize(line.transaction, AccountType::current, std::nullopt);
            const bool undecided = r.source == CategorizationSource::fallback;
            const bool hit = !undecided && line.accepted.contains(rawValue(r.category));
            if (hit)
                ++counts.hits;
            else if (r.confidence >= 0.8f)
                ++counts.sureMisses;
            if (listMisses(blind) && withModel && !hit)
                reportMiss("cascade", line, r.category, r.confidence, rawValue(r.source));
        }
        counts.byModel = int(service.mlModelCount());
        return counts;
    }

    static QString share(int count, qsizetype total) { return QString::number(100.0 * count / double(total), 'f', 1); }

    static void measure(const char *name, const QList<Line> &lines, const Floors &floors, bool blind = false)
    {
        const qsizetype total = lines.size();
        const Counts keyword = keywordStep(lines, blind);
        const Counts without = cascade(lines, nullptr, blind);
        const Counts with = cascade(lines, std::make_shared<MLCategorizationService>(), blind);
        qInfo("%s, %d lines: keyword step alone %d right (%s%%), %d wrong at 0.8 or more (%s%%)", name, int(total),
              keyword.hits, qPrintable(share(keyword.hits, total)), keyword.sureMisses,
              qPrintable(share(keyword.sureMisses, total)));
        qInfo("%s: cascade without model %d right (%s%%), %d wrong at 0.8 or more (%s%%)", name, without.hits,
              qPrintable(share(without.hits, total)), without.sureMisses, qPrintable(share(without.sureMisses, total)));
        qInfo("%s: cascade with model %d right (%s%%), %d wrong at 0.8 or more (%s%%), %d decided by the model", name,
              with.hits, qPrintable(share(with.hits, total)), with.sureMisses, qPrintable(share(with.sureMisses, total)),
              with.byModel);
        QVERIFY2(keyword.hits >= floors.keywordHits, qPrintable(QString::number(keyword.hits)));
        QVERIFY2(keyword.sureMisses <= floors.keywordSureMisses, qPrintable(QString::number(keyword.sureMisses)));
        QVERIFY2(without.hits >= floors.cascadeHitsWithoutModel, qPrintable(QString::number(without.hits)));
        QVERIFY2(without.sureMisses <= floors.cascadeSureMissesWithoutModel,
                 qPrintable(QString::number(without.sureMisses)));
        QVERIFY2(with.hits >= floors.cascadeHitsWithModel, qPrintable(QString::number(with.hits)));
        QVERIFY2(with.sureMisses <= floors.cascadeSureMissesWithModel, qPrintable(QString::number(with.sureMisses)));
        QVERIFY(with.hits > without.hits);
    }

    // Tab-separated with a header row naming the columns; lines starting with "#" are
    // comments. A missing communication column is a set without communications, a missing
    // account column ("household" or "business") one of household accounts.
    static QString read(const QString &path, QList<Line> &lines)
    {
        const LabelledTable table = readLabelledTable(path);
        if (table.header.isEmpty())
            return u"cannot open "_qs + path;
        const qsizetype amount = table.column(u"amount"), counterparty = table.column(u"counterparty"),
                        description = table.column(u"description"), communication = table.column(u"communication"),
                        expected = table.column(u"expected"), alsoOk = table.column(u"also_ok"),
                        account = table.column(u"account");
        if (amount < 0 || counterparty < 0 || description < 0 || expected < 0 || alsoOk < 0)
            return u"columns missing in "_qs + path;
        for (const QStringList &cells : table.rows) {
            if (cells.size() <= alsoOk)
                return u"short row: "_qs + cells.join(u'\t');
            QSet<QString> accepted{cells[expected]};
            for (const QString &other : cells[alsoOk].split(u',', Qt::SkipEmptyParts))
                accepted.insert(other.trimmed());
            for (const QString &raw : accepted) {
                if (!fromRawValue<TransactionCategory>(raw))
                    return u"no category "_qs + raw;
            }
            // An empty counterparty or communication cell is a line without one.
            const auto present = [&](qsizetype c) { return c < 0 || cells[c].isEmpty() ? QString() : cells[c]; };
            if (account >= 0 && cells[account] != u"household" && cells[account] != u"business")
                return u"no account kind "_qs + cells[account];
            lines.append({categorizerTransaction(cells[amount], present(counterparty), cells[description],
                                                 present(communication)),
                          accepted, account >= 0 && cells[account] == u"business"});
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString own = read(TestPaths::sourceDir() + u"/tests/categorization/data/belgian-lines.tsv"_qs, m_own);
        QVERIFY2(own.isNull(), qPrintable(own));
        QVERIFY(m_own.size() >= 300);
        const QString blind = read(TestPaths::sourceDir() + u"/tests/categorization/data/blind-lines.tsv"_qs, m_blind);
        QVERIFY2(blind.isNull(), "the blind set does not read");
        QVERIFY(m_blind.size() >= 500);
        if (QFile::exists(TestPaths::sharedDir() + u"/categorisation-sample.tsv"_qs)) {
            const QString sample = read(TestPaths::sharedDir() + u"/categorisation-sample.tsv"_qs, m_sample);
            QVERIFY2(sample.isNull(), qPrintable(sample));
            QVERIFY(m_sample.size() > 100);
        }
    }

    void sample()
    {
        if (m_sample.isEmpty())
            QSKIP("categorisation sample absent");
        measure("sample", m_sample, sampleFloors);
    }

    void ownLines() { measure("own lines", m_own, ownFloors); }

    void blindLines() { measure("blind lines", m_blind, blindFloors, true); }

    // The one-pass index of the categoriser finds exactly what the matching rule finds.
    void indexAgreesWithMatchingRule()
    {
        QStringList texts;
        for (const QList<Line> *lines : {&m_sample, &m_own}) {
            for (const Line &line : *lines) {
                texts << line.transaction.description() << line.transaction.counterparty().value_or(QString())
                      << TransactionCategorizer::combinedText(line.transaction);
            }
        }
        const QString disagreement = indexDisagreement(texts);
        QVERIFY2(disagreement.isNull(), qPrintable(disagreement));
    }
};

QTEST_GUILESS_MAIN(TestCategorizationSample)
#include "tst_CategorizationSample.moc"
