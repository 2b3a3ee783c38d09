#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <random>

// Counterparties and descriptions as bank statements give them, for the development
// seeder and the benchmarks: a card payment names the shop's branch and terminal, a
// transfer the person or company and their account, so that nearly every counterparty is
// its own; a direct debit or standing order keeps its creditor, so that a household's
// series (rent, energy, subscriptions) stay series. Header only (Qt Core); the same seed
// and calls give the same lines. Not thread-safe: one generator per thread.
namespace variedtext {

struct Line
{
    QString counterparty;
    QString description;
};

// A seeded stream of whole numbers: the same seed and calls give the same numbers (the
// seeder's rows depend on it).
class Draw
{
public:
    explicit Draw(quint32 seed) : m_engine(seed) {}

    // A number from `from` to `to`, both included, in either order.
    qint64 between(qint64 from, qint64 to)
    {
        return std::uniform_int_distribution<qint64>(std::min(from, to), std::max(from, to))(m_engine);
    }

private:
    std::mt19937 m_engine;
};

class Lines : public Draw
{
public:
    explicit Lines(quint32 seed) : Draw(seed) {}

    // A card payment at a branch of `brand` (as the statement spells it, upper case): the
    // town and the terminal vary, and so does the wording of the bank.
    Line card(const QString &brand, const QDate &day)
    {
        const QString town = pick(towns());
        QString counterparty;
        switch (between(0, 3)) {
        case 0: counterparty = QStringLiteral("%1 %2 %3").arg(brand, town).arg(between(100, 9999)); break;
        case 1: counterparty = QStringLiteral("%1 %2").arg(between(1000, 999999)).arg(brand + u' ' + town); break;
        case 2: counterparty = QStringLiteral("%1 %2 REF %3").arg(brand, town).arg(between(10000, 99999999)); break;
        default: counterparty = QStringLiteral("%1 NR%2 %3").arg(brand).arg(between(1, 999)).arg(town); break;
        }
        const QString time = QStringLiteral("%1.%2").arg(between(8, 21)).arg(between(0, 59), 2, 10, QLatin1Char('0'));
        const QString when = day.toString(QStringLiteral("dd/MM/yyyy"));
        QString description;
        switch (between(0, 2)) {
        case 0:
            description = QStringLiteral("Betaling Bancontact %1 %2 om %3 uur met KBC-debetkaart 6703 XXXX XXXX X%4")
                              .arg(counterparty, when, time)
                              .arg(between(100, 999));
            break;
        case 1:
            description = QStringLiteral("BETALING MET DEBETKAART NUMMER 4871 04%1 XXXX %2 %3 %4 %5")
                              .arg(between(10, 99))
                              .arg(between(1000, 9999))
                              .arg(counterparty, when, time);
            break;
        default:
            description = QStringLiteral("Paiement Maestro %1 %2 %3 carte %4******%5")
                              .arg(when, time, counterparty)
                              .arg(between(100000, 999999))
                              .arg(between(1000, 9999));
            break;
        }
        return {counterparty, description};
    }

    // A transfer to (or, `incoming`, from) a person or a small company, with their
    // account and a free or structured message.
    Line transfer(bool incoming, bool company)
    {
        const QString name = company ? QStringLiteral("%1 %2").arg(pick(lastNames()), pick(companyForms()))
                                     : QStringLiteral("%1 %2").arg(pick(lastNames()), pick(firstNames()));
        const QString message = between(0, 2) == 0
            ? QStringLiteral("+++%1/%2/%3+++")
                  .arg(between(100, 999))
                  .arg(between(1000, 9999), 4, 10, QLatin1Char('0'))
                  .arg(between(10000, 99999))
            : QStringLiteral("%1 %2").arg(pick(messages())).arg(between(1, 9999));
        const QString description = QStringLiteral("Europese overschrijving %1 %2 %3 Mededeling: %4")
                                        .arg(incoming ? u"van"_qs : u"naar"_qs, iban(), name, message);
        return {name, description};
    }

    // A direct debit (or, `incoming`, a standing transfer such as a salary) of `creditor`:
    // the counterparty stays the same, the reference changes every time.
    Line series(const QString &creditor, const QDate &day, bool incoming = false)
    {
        if (incoming) {
            return {creditor, QStringLiteral("Europese overschrijving van %1 Mededeling: %2 %3")
                                  .arg(creditor, day.toString(QStringLiteral("MM/yyyy")))
                                  .arg(between(100000, 999999))};
        }
        return {creditor, QStringLiteral("Europese domiciliering %1 Mandaat %2 Ref. %3%4")
                              .arg(creditor)
                              .arg(mandate(creditor))
                              .arg(day.toString(QStringLiteral("yyyyMMdd")))
                              .arg(between(1000, 9999))};
    }

    // A line of a household's or small business's statement: mostly card payments at
    // shops of many kinds, then transfers, then the series.
    Line any(const QDate &day)
    {
        const qint64 kind = between(0, 99);
        if (kind < 62)
            return card(QString::fromLatin1(pick(brands())), day);
        if (kind < 84)
            return transfer(kind % 2 == 0, kind % 5 == 0);
        return series(QString::fromLatin1(pick(creditors())), day);
    }

    template<std::size_t N>
    const char *pick(const std::array<const char *, N> &from)
    {
        return from[std::size_t(between(0, qint64(N) - 1))];
    }

    static const std::array<const char *, 40> &towns()
    {
        static constexpr std::array<const char *, 40> list = {
            "LEUVEN", "HEVERLEE", "KESSEL-LO", "GENT", "ANTWERPEN", "BRUSSEL", "BRUXELLES", "MECHELEN", "HASSELT",
            "BRUGGE", "KORTRIJK", "AALST", "OOSTENDE", "GENK", "LIEGE", "NAMUR", "CHARLEROI", "MONS", "WAVRE",
            "OTTIGNIES", "TIENEN", "DIEST", "AARSCHOT", "HALLE", "VILVOORDE", "ZAVENTEM", "WEMMEL", "MERKSEM",
            "DEURNE", "BERCHEM", "SINT-NIKLAAS", "LOKEREN", "ROESELARE", "IEPER", "TURNHOUT", "GEEL", "LIER",
            "HERENTALS", "WATERLOO", "IXELLES"};
        return list;
    }
    static const std::array<const char *, 48> &brands()
    {
        static constexpr std::array<const char *, 48> list = {
            "COLRUYT", "OKAY COMPACT", "DELHAIZE", "AD DELHAIZE", "PROXY DELHAIZE", "CARREFOUR MARKET", "LIDL",
            "ALDI", "ALBERT HEIJN", "SPAR", "INTERMARCHE", "BAKKERIJ DE KORENAAR", "BOULANGERIE PAUL",
            "SLAGERIJ VERMEULEN", "FRITUUR 'T PLEINTJE", "CAFE DE GROTE MARKT", "BRASSERIE LE COQ",
            "RESTAURANT DE MOLEN", "PIZZERIA NAPOLI", "MCDONALDS", "QUICK", "EXKI", "PANOS", "STARBUCKS",
            "Q8", "SHELL", "TOTALENERGIES", "ESSO", "NMBS", "SNCB", "DE LIJN", "APOTHEEK", "PHARMACIE", "KRUIDVAT",
            "DECATHLON", "IKEA", "ACTION", "HEMA", "MEDIAMARKT", "FNAC", "ZARA", "H&M", "PRIMARK", "BOL.COM",
            "AMZN MKTP BE", "KINEPOLIS", "STANDAARD BOEKHANDEL", "BRICO"};
        return list;
    }
    static const std::array<const char *, 12> &creditors()
    {
        static constexpr std::array<const char *, 12> list = {
            "ENGIE ELECTRABEL", "LUMINUS", "PROXIMUS", "TELENET", "FARYS", "DE WATERGROEP", "ETHIAS",
            "AG INSURANCE", "CHRISTELIJKE MUTUALITEIT", "NETFLIX INTERNATIONAL", "SPOTIFY AB", "BASIC-FIT BELGIUM"};
        return list;
    }

private:
    // The creditor's mandate number: the same for the same creditor in every process.
    static qint64 mandate(const QString &creditor)
    {
        quint32 hash = 2166136261u;
        for (const QChar c : creditor)
            hash = (hash ^ c.unicode()) * 16777619u;
        return qint64(hash % 900000) + 100000;
    }
    QString iban()
    {
        return QStringLiteral("BE%1 %2 %3 %4")
            .arg(between(10, 99))
            .arg(between(0, 9999), 4, 10, QLatin1Char('0'))
            .arg(between(0, 9999), 4, 10, QLatin1Char('0'))
            .arg(between(0, 9999), 4, 10, QLatin1Char('0'));
    }
    static const std::array<const char *, 40> &firstNames()
    {
        static constexpr std::array<const char *, 40> list = {
            "JAN", "PIETER", "LUC", "MARC", "TOM", "BART", "WIM", "KOEN", "DIRK", "GEERT", "SOFIE", "AN", "ELS",
            "KATRIEN", "LIES", "NELE", "EVA", "LOTTE", "EMMA", "MARIE", "JULIE", "SARAH", "LAURA", "HANNE",
            "THOMAS", "JEROEN", "STIJN", "NIELS", "LUCAS", "LOUIS", "MATHIEU", "PIERRE", "SOPHIE", "CAMILLE",
            "NATHALIE", "ISABELLE", "ANNE", "CLAIRE", "MOHAMED", "YOUSSEF"};
        return list;
    }
    static const std::array<const char *, 48> &lastNames()
    {
        static constexpr std::array<const char *, 48> list = {
            "PEETERS", "JANSSENS", "MAES", "JACOBS", "MERTENS", "WILLEMS", "CLAES", "GOOSSENS", "WOUTERS",
            "DE SMET", "DUBOIS", "LAMBERT", "DUPONT", "MARTIN", "SIMON", "HERMANS", "VERMEULEN", "VAN DAMME",
            "DE CLERCQ", "AERTS", "PAUWELS", "SMETS", "DE BACKER", "VERHOEVEN", "COPPENS", "MICHIELS", "LEMAIRE",
            "LEROY", "RENARD", "VAN DEN BROECK", "DE VOS", "HUYGHE", "VERSTRAETEN", "DESMET", "BOGAERTS",
            "DE WOLF", "VANDENBERGHE", "CLAESSENS", "STEVENS", "SEGERS", "DEVOS", "BAERT", "EL AMRANI", "BENALI",
            "NGUYEN", "KOWALSKI", "ROSSI", "GARCIA"};
        return list;
    }
    static const std::array<const char *, 6> &companyForms()
    {
        static constexpr std::array<const char *, 6> list = {"BV", "NV", "COMMV", "SRL", "SA", "VZW"};
        return list;
    }
    static const std::array<const char *, 12> &messages()
    {
        static constexpr std::array<const char *, 12> list = {
            "terugbetaling etentje", "verjaardag", "huur garage", "factuur", "voorschot", "cadeau", "concert tickets",
            "weekend Ardennen", "kinderopvang", "lidgeld", "remboursement", "facture"};
        return list;
    }
};

} // namespace variedtext
