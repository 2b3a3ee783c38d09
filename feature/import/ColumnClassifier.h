#pragma once

#include "import/CSVStructure.h"
#include "import/DetectedColumn.h"
#include "model/ColumnRole.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

class LanguageModel;

// Proposes a role for every column of a CSV file of unknown layout, from the header
// cells of the big Belgian banks' exports (BankHeaderTable), from Dutch, French and
// English header keywords and from a few sample values, with one overall confidence
// (the weaker of the date and the amount column, or of the debit and credit columns
// where there is no amount). A value type holding its
// keyword lists (import-keywords.tsv); pure and usable from any thread.
class ColumnClassifier
{
public:
    QStringList dateHeaders;
    QStringList amountHeaders;
    QStringList balanceHeaders;
    QStringList currencyHeaders;
    QStringList counterpartyHeaders;
    QStringList counterpartyAccountHeaders;
    QStringList communicationHeaders;
    QStringList transactionTypeHeaders;
    QStringList accountHeaders;

    struct Classification
    {
        QList<DetectedColumn> columns;
        float confidence = 0.0f;
    };
    using RoleGuess = std::pair<ColumnRole, float>;

    static constexpr int sampleLines = 5;
    // A header cell of a known bank's export (BankHeaderTable) whose role the keywords
    // do not give; where they give it, their confidence stands.
    static constexpr float bankHeaderConfidence = 0.9f;
    static constexpr int modelSampleLines = 3;
    static constexpr float modelConfidence = 0.85f;

    ColumnClassifier();

    // One column per header, in header order, and the overall confidence. Never fails.
    Classification classify(const CSVStructure &structure) const;
    RoleGuess classifyHeader(QStringView header) const;
    // The keyword lists alone.
    RoleGuess classifyHeaderKeywords(QStringView header) const;
    RoleGuess classifyValues(const QStringList &samples) const;
    // A date column keeps its role only in one column: the best ranked by the bank
    // header table, then the most confident, then the leftmost; likewise the amount, the
    // debit and the credit. The others become ignore at 0.
    static QList<DetectedColumn> resolveConflicts(QList<DetectedColumn> columns);
    // The weaker of the first date and the first amount column (without one, the weakest
    // of the first date, debit and credit columns); 0 when one is missing.
    static float overallConfidence(const QList<DetectedColumn> &columns);

    // Shares of the samples that pass each test.
    static float dateScore(const QStringList &samples);
    static float amountScore(const QStringList &samples);
    static float ibanScore(const QStringList &samples);
    static float currencyScore(const QStringList &samples);
    // The share holding a structured communication (+++123/4567/89012+++); without
    // one, 0.3 when more than half the samples (integer halving) are longer than 20
    // characters, else 0.
    static float communicationScore(const QStringList &samples);

    // Field `column` of the first `lines` data lines that have it, trimmed of
    // horizontal white space.
    static QStringList samples(const CSVStructure &structure, int column, int lines = sampleLines);

    // The on-device model's proposal, asked only when the model is available; none
    // without an answer that names a date and an amount column. Blocks while the model
    // answers: call it from a worker thread.
    std::optional<Classification> classifyWithAI(const CSVStructure &structure, LanguageModel &model) const;
    // The request's prompt: the headers with up to three samples each.
    static QString modelPrompt(const CSVStructure &structure);
    static QString modelInstructions();
};
