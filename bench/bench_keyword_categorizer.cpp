/*
 * Measures how fast the categorizer works through synthetic bank statement lines, once with a call
 * per transaction and once with a single call for the whole list. Both benchmarks read the same
 * list, built on first use and never changed afterwards, so their items-per-second rates can be
 * compared directly. Building the input and constructing the categorizer both happen before the
 * timed loops.
 */
#include "categorization/TransactionCategorizer.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QUuid>

#include <random>

namespace {

constexpr int kTransactions = 50000;

// Belgian statement lines of the usual shapes, over merchants that hit early,
// late or no keyword list at all.
QList<Transaction> syntheticTransactions()
{
    const QStringList merchants = {
        u"COLRUYT HALLE"_qs, u"DELHAIZE LEUVEN"_qs, u"SPAR MERKSEM"_qs, u"MEDIAMARKT GENT"_qs,
        u"SHELL WAVRE"_qs, u"KINEPOLIS BRUGGE"_qs, u"NMBS BRUSSEL-ZUID"_qs, u"APOTHEEK DE LINDE"_qs,
        u"TUINCENTRUM GROENHOF"_qs, u"BOEKHANDEL VERMAST"_qs, u"ACCO LEUVEN"_qs, u"FRITUUR DE RAKET"_qs,
        u"JANSSENS BV"_qs, u"PROXIMUS"_qs, u"ETHIAS SA"_qs, u"NETFLIX.COM"_qs, u"BASIC-FIT BELGIUM"_qs,
        u"SERRURERIE EXPRESS"_qs, u"MAISONS DU MONDE"_qs, u"DOKTER PEETERS"_qs,
    };
    const QStringList cities = {u"ANTWERPEN"_qs, u"GENT"_qs, u"NAMUR"_qs, u"LIEGE"_qs, u"BRUGGE"_qs, u"HASSELT"_qs};
    const QStringList words = {u"factuur"_qs, u"maart"_qs, u"bestelling"_qs, u"huur"_qs, u"lidgeld"_qs,
                               u"voorschot"_qs, u"terugbetaling"_qs, u"cadeau"_qs, u"facture"_qs, u"loon"_qs};
    // The fixed seed makes each run of one build draw the same texts and amounts; only the ids
    // from createUuid differ. Adding, removing or moving a draw shifts all later ones, so timings
    // from before and after such a change rest on different input.
    std::mt19937 random(20240315);
    // The list must not be empty, since its size is the divisor.
    const auto pick = [&](const QStringList &list) { return list[qsizetype(random() % list.size())]; };
    // Leading zeros are kept, so the text has exactly count characters. A day made by digits(2)
    // can therefore read 00 or 87; it is only description text, and the transaction's real date is
    // the fixed one below.
    const auto digits = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + char16_t(random() % 10));
        return text;
    };
    const QDateTime when(QDate(2024, 3, 15), QTime(12, 0));

    QList<Transaction> transactions;
    transactions.reserve(kTransactions);
    for (int i = 0; i < kTransactions; ++i) {
        const QString merchant = pick(merchants);
        QString description;
        switch (random() % 4) {
        case 0:
            description = u"Betaling Bancontact %1 %2 %3-03-2024 om 14.31 uur met KBC-debetkaart 6703 XXXX XXXX %4"_qs
                              .arg(merchant, pick(cities), digits(2), digits(4));
            break;
        case 1:
            description = u"Europese domiciliëring Schuldeiser: %1 Schuldeiser-ID: BE%2ZZZ%3 Mandaatreferte: %4"_qs
                              .arg(merchant, digits(2), digits(10), digits(10));
            break;
        case 2:
            description = u"VIREMENT EUROPEEN VERS BE%1 %2 %3 BIC GEBABEBB %4 COMMUNICATION : %5 %6"_qs
                              .arg(digits(2), digits(4), digits(4), merchant, pick(words), digits(6));
            break;
        default:
            description = u"PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 5169 21XX XXXX %1 %2 %3 REFERENCE BANQUE : %4"_qs
                              .arg(digits(4), merchant, pick(cities), digits(14));
            break;
        }
        // Remainders 0 to 2 of 10 give income, about 30 percent. The amount runs from 1.50 to
        // 900.50: a draw of 899 gives "900.50" as income and "-900.50" as spending.
        const bool income = random() % 10 < 3;
        const QString amount = (income ? u""_qs : u"-"_qs) + QString::number(1 + random() % 900) + u".50"_qs;
        // About one in five has no counterparty, which leaves the merchant's name only in the
        // description.
        std::optional<QString> counterparty;
        if (random() % 5 != 0)
            counterparty = merchant;
        std::optional<QString> communication;
        if (random() % 3 == 0)
            communication = pick(words) + u' ' + digits(8);
        transactions.append(Transaction(QUuid::createUuid(), when, description, Decimal::parse(amount).value(),
                                        u"EUR"_qs, counterparty, communication, std::nullopt, std::nullopt,
                                        std::nullopt, false, BankSource::unknown, when));
    }
    return transactions;
}

const QList<Transaction> &transactions()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static list is still built only once.
    static const QList<Transaction> list = syntheticTransactions();
    return list;
}

void BM_categorizeEach(benchmark::State &state)
{
    const QList<Transaction> &input = transactions();
    const TransactionCategorizer categorizer;
    for (auto _ : state) {
        for (const Transaction &transaction : input)
            benchmark::DoNotOptimize(categorizer.categorize(transaction));
    }
    // Each iteration covers the full list, so 10 iterations count as 500,000 items.
    state.SetItemsProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_categorizeEach)->Unit(benchmark::kMillisecond);

void BM_categorizeList(benchmark::State &state)
{
    const QList<Transaction> &input = transactions();
    const TransactionCategorizer categorizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(categorizer.categorize(input));
    state.SetItemsProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_categorizeList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
