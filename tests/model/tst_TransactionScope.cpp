/*
 * Checks how a scope of month, dates, account, direction, amounts and search text decides which
 * transactions are kept. A scope is first prepared for a time zone and a list of custom
 * categories, which fixes the date bounds and resolves the search text; the prepared filter then
 * judges transactions one by one. The helpers build a scope that has only a month and transactions
 * that differ from a default in a few fields, so a result can be traced to the one setting under
 * test. Several tests also read the prepared bounds and category sets directly, to show why a
 * transaction passes.
 */
#include "model/TransactionScope.h"

#include "model/CustomCategory.h"

#include "DecimalTesting.h"

#include <QTest>
#include <QTimeZone>

namespace {

Decimal dec(const char *text)
{
    // Dereferenced without a check, so callers must pass text that parses as a decimal.
    return *Decimal::parse(QString::fromLatin1(text));
}

// Arguments left out give noon, well away from the day boundaries that some tests probe.
QDateTime at(const QTimeZone &zone, int y, int m, int d, int h = 12, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

// Cases name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Line
{
    QString description = u"Line"_qs;
    // Only a pointer is held, so the text must live until make() has parsed it. Tests that start
    // from a QString keep a named QByteArray for this.
    const char *amount = "-10";
    // Left invalid unless a case sets it; make() then fills in its own date.
    QDateTime date;
    std::optional<QString> counterparty;
    std::optional<TransactionCategory> category;
    std::optional<TransactionSubcategory> subcategory;
    // Independent of the category field above, so a case can give a raw value that has no enum
    // case, such as a custom category's identifier.
    std::optional<QString> categoryRawValue;
    std::optional<QUuid> accountId;
    std::optional<QString> communication;
};

// Each call draws a new random id, so two transactions with equal fields can still be told apart
// by id.
Transaction make(const Line &l)
{
    // The fallback, 14 March 2025, lies in the month that many tests scope to, so a case without a
    // date is decided by its other fields.
    const QDateTime date = l.date.isValid() ? l.date : at(QTimeZone("Europe/Brussels"), 2025, 3, 14);
    // The arguments are positional and the same date goes in twice; a change to the constructor's
    // order has to be followed here.
    Transaction t(QUuid::createUuid(), date, l.description, dec(l.amount), u"EUR"_qs, l.counterparty,
                  l.communication, l.category, l.subcategory, std::nullopt, false, BankSource::kbc, date,
                  std::nullopt, l.accountId, l.categoryRawValue);
    return t;
}

// Everything but the month keeps its default, so a test starts with no other restriction than the
// ones it adds.
TransactionScope monthScope(const QDateTime &month)
{
    TransactionScope scope;
    scope.month = month;
    return scope;
}

// Prepares afresh on every call, so a test may change the scope between two calls and see the
// effect at once.
bool passes(const TransactionScope &scope, const Transaction &t, const QTimeZone &zone,
            const QList<CustomCategory> &custom = {})
{
    return scope.prepare(zone, custom).matches(t);
}

} // namespace

class TestTransactionScope : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void directionRawValues();
    void monthBoundaries_data();
    void monthBoundaries();
    void endDateBoundaries_data();
    void endDateBoundaries();
    void startDateAloneReachesAnyMonth();
    void searchAcrossAllMonths();
    void blankSearchIsNoSearch();
    void directionAndAmountBounds_data();
    void directionAndAmountBounds();
    void accountAndUncategorised();
    void textSearch_data();
    void textSearch();
    void amountSearch_data();
    void amountSearch();
    void categoryAndSubcategorySearch();
    void customCategorySearch();
    void hasActiveFiltersAndClearing();
    void shiftingMonth();
    void shiftingIntoDaylightSavingGap_data();
    void shiftingIntoDaylightSavingGap();
    void equalityUnderCanonicalEquivalence();
    void filterKeepsOrder();
};

void TestTransactionScope::directionRawValues()
{
    using D = TransactionScope::Direction;
    // Pins the order of the cases as well as their number.
    QCOMPARE(allCases<D>(), (QList<D>{D::all, D::incoming, D::outgoing}));
    for (D d : allCases<D>())
        QCOMPARE(fromRawValue<D>(rawValue(d)), std::optional<D>(d));
    // The lookup is case-sensitive: a capital letter is enough to find no case.
    QVERIFY(!fromRawValue<D>(u"All"));
    QVERIFY(!fromRawValue<D>(u""));
}

// These zones also serve endDateBoundaries(), so a row added here runs in both tests.
void TestTransactionScope::monthBoundaries_data()
{
    QTest::addColumn<QString>("zone");
    QTest::newRow("Brussels") << "Europe/Brussels";
    QTest::newRow("Auckland") << "Pacific/Auckland";
    QTest::newRow("New York") << "America/New_York";
    // Midnight is skipped there on the night of 2025-09-07.
    QTest::newRow("Santiago") << "America/Santiago";
}

void TestTransactionScope::monthBoundaries()
{
    QFETCH(QString, zone);
    const QTimeZone tz(zone.toLatin1());
    // An unknown zone id gives an invalid zone; the row stops here before any date is built with
    // it.
    QVERIFY(tz.isValid());
    // March holds a DST change in Brussels and New York; April in Auckland.
    for (int month : {3, 4}) {
        // The 17th at 15:00 is neither end of the month, so the bounds below can only come from
        // the month, not from the day or time given.
        const TransactionScope scope = monthScope(at(tz, 2025, month, 17, 15));
        const auto filter = scope.prepare(tz, {});
        // startOfDay() gives the first instant that exists on that day, which is not 00:00 where
        // midnight is skipped. The lower bound is inclusive and the upper one exclusive.
        QCOMPARE(*filter.lowerBound, QDate(2025, month, 1).startOfDay(tz));
        QCOMPARE(*filter.upperBound, QDate(2025, month + 1, 1).startOfDay(tz));

        QVERIFY(filter.matches(make({.date = at(tz, 2025, month, 1, 0, 0, 0)})));
        // One millisecond before the upper bound is the last instant at this precision that still
        // belongs to the month.
        QVERIFY(filter.matches(make({.date = at(tz, 2025, month + 1, 1, 0, 0, 0).addMSecs(-1)})));
        // The first instant of the next month is out, and so is the last of the month before.
        QVERIFY(!filter.matches(make({.date = at(tz, 2025, month + 1, 1, 0, 0, 0)})));
        QVERIFY(!filter.matches(make({.date = at(tz, 2025, month, 1, 0, 0, 0).addMSecs(-1)})));
    }
    // The month is cut in the zone passed in, not in the zone the date was written in.
    const QDateTime lateInUtc(QDate(2025, 3, 31), QTime(23, 30), QTimeZone::utc());
    const auto filter = monthScope(lateInUtc).prepare(tz, {});
    // 23:30 UTC on 31 March is already 1 April in Brussels (01:30) and Auckland (12:30), but still
    // 31 March in New York (19:30) and Santiago (20:30). The lower bound is thus 1 April for the
    // first two and 1 March for the others.
    const QDate localDay = lateInUtc.toTimeZone(tz).date();
    QCOMPARE(filter.lowerBound->toTimeZone(tz).date(), QDate(localDay.year(), localDay.month(), 1));
}

void TestTransactionScope::endDateBoundaries_data()
{
    monthBoundaries_data();
}

void TestTransactionScope::endDateBoundaries()
{
    QFETCH(QString, zone);
    const QTimeZone tz(zone.toLatin1());
    // January 2020 is far from all the end dates below, so a match near them shows that the month
    // no longer counts once an end date is set.
    TransactionScope scope = monthScope(at(tz, 2020, 1, 1));
    // The night of the spring change in Europe and the US (2025-03-30 / 2025-03-09).
    for (const QDate day : {QDate(2025, 3, 29), QDate(2025, 3, 8), QDate(2025, 4, 5), QDate(2025, 9, 6)}) {
        // The time of 10:00 must not matter: the end date includes its whole day, as the line at
        // 23:59 shows.
        scope.endDate = at(tz, day.year(), day.month(), day.day(), 10);
        const auto filter = scope.prepare(tz, {});
        // An end date alone leaves the past open, so even a line from 1999 passes.
        QVERIFY(!filter.lowerBound);
        // The bound is taken from the next calendar day rather than by adding 24 hours, which
        // would miss on days that are 23 or 25 hours long.
        QCOMPARE(*filter.upperBound, day.addDays(1).startOfDay(tz));
        QVERIFY(filter.matches(make({.date = at(tz, day.year(), day.month(), day.day(), 23, 59)})));
        QVERIFY(filter.matches(make({.date = at(tz, 1999, 1, 1)})));
        QVERIFY(!filter.matches(make({.date = day.addDays(1).startOfDay(tz)})));
    }
}

void TestTransactionScope::startDateAloneReachesAnyMonth()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    // The start counts from the beginning of its day: with 18:00 given here, a line at 00:00 on 10
    // June passes and one at 23:59 on the 9th does not.
    scope.startDate = at(tz, 2024, 6, 10, 18);
    const auto filter = scope.prepare(tz, {});
    // Without an end date the future stays open, past the scope's own month of March 2025.
    QVERIFY(!filter.upperBound);
    QVERIFY(filter.matches(make({.date = at(tz, 2024, 6, 10, 0, 0)})));
    QVERIFY(!filter.matches(make({.date = at(tz, 2024, 6, 9, 23, 59)})));
    QVERIFY(filter.matches(make({.date = at(tz, 2031, 1, 1)})));
}

void TestTransactionScope::searchAcrossAllMonths()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.searchText = u"bakkerij"_qs;
    scope.searchesAllMonths = true;
    // The text matches in another case, but the date is almost six years before the scope's month,
    // so only the date rules decide the checks below.
    const Transaction old = make({.description = u"BAKKERIJ DE ZON"_qs, .date = at(tz, 2019, 7, 2)});
    QVERIFY(passes(scope, old, tz));
    scope.searchesAllMonths = false;
    // A search stays within the month unless all months are asked for.
    QVERIFY(!passes(scope, old, tz));
    // Explicit dates win over searching all months.
    scope.searchesAllMonths = true;
    scope.startDate = at(tz, 2020, 1, 1);
    // The line of 2019 lies before the start of 2020, so it is dropped although its text matches
    // and all months are searched.
    QVERIFY(!passes(scope, old, tz));
}

void TestTransactionScope::blankSearchIsNoSearch()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    // The no-break space counts as blank too, next to the space, newline and tab.
    scope.searchText = u" \n\t\u00A0"_qs;
    scope.searchesAllMonths = true;
    const auto filter = scope.prepare(tz, {});
    QVERIFY(!filter.isSearching);
    QVERIFY(filter.query.isEmpty());
    QVERIFY(filter.categoryRawValues.isEmpty());
    QVERIFY(filter.subcategoryRawValues.isEmpty());
    QVERIFY(!filter.amountQuery);
    // Searching all months works only together with real search text. With blank text the month
    // keeps both its bounds, so the line of 2019 below stays out.
    QVERIFY(filter.lowerBound && filter.upperBound);
    QVERIFY(!filter.matches(make({.date = at(tz, 2019, 7, 2)})));
    QVERIFY(filter.matches(make({.date = at(tz, 2025, 3, 2)})));
}

void TestTransactionScope::directionAndAmountBounds_data()
{
    // The enum travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("minAmount");
    QTest::addColumn<QString>("maxAmount");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("passes");

    using D = TransactionScope::Direction;
    QTest::newRow("all keeps zero") << int(D::all) << "" << "" << "0" << true;
    // Zero is neither income nor expense, so both directions drop it and only "all" keeps it.
    QTest::newRow("incoming drops zero") << int(D::incoming) << "" << "" << "0" << false;
    QTest::newRow("outgoing drops zero") << int(D::outgoing) << "" << "" << "0" << false;
    QTest::newRow("incoming keeps income") << int(D::incoming) << "" << "" << "0.01" << true;
    QTest::newRow("incoming drops expense") << int(D::incoming) << "" << "" << "-5" << false;
    QTest::newRow("outgoing keeps expense") << int(D::outgoing) << "" << "" << "-5" << true;
    // Bounds and amounts are compared without their sign: a minimum of -20 means 20, and -19.99
    // counts as 19.99, just too small.
    QTest::newRow("negative minimum is its magnitude") << int(D::all) << "-20" << "" << "-19.99" << false;
    QTest::newRow("minimum inclusive") << int(D::all) << "-20" << "" << "20" << true;
    QTest::newRow("maximum inclusive") << int(D::all) << "" << "20" << "-20" << true;
    QTest::newRow("above maximum") << int(D::all) << "" << "-20" << "20.01" << false;
    // Bounds the wrong way round are not swapped: 30 is below the minimum of 50, so it is dropped,
    // though it lies between the two numbers.
    QTest::newRow("crossed bounds keep nothing") << int(D::all) << "50" << "20" << "30" << false;
}

void TestTransactionScope::directionAndAmountBounds()
{
    QFETCH(int, direction);
    QFETCH(QString, minAmount);
    QFETCH(QString, maxAmount);
    QFETCH(QString, amount);
    QFETCH(bool, passes);

    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.direction = TransactionScope::Direction(direction);
    // An empty cell leaves the bound unset, which differs from a bound of zero.
    if (!minAmount.isEmpty())
        scope.minAmount = Decimal::parse(minAmount);
    if (!maxAmount.isEmpty())
        scope.maxAmount = Decimal::parse(maxAmount);
    // Keeps the bytes alive while make() reads them through the plain pointer.
    const QByteArray text = amount.toLatin1();
    // The leading :: is needed because the local bool of the same name hides the helper function.
    QCOMPARE(::passes(scope, make({.amount = text.constData()}), tz), passes);
}

void TestTransactionScope::accountAndUncategorised()
{
    const QTimeZone tz("Europe/Brussels");
    const QUuid account = QUuid::createUuid();
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.accountId = account;
    QVERIFY(passes(scope, make({.accountId = account}), tz));
    QVERIFY(!passes(scope, make({.accountId = QUuid::createUuid()}), tz));
    // A line without an account is left out as soon as the scope names one.
    QVERIFY(!passes(scope, make({}), tz));

    // Cleared first, or the lines below would be dropped for having no account rather than for
    // their category.
    scope.accountId.reset();
    scope.uncategorizedOnly = true;
    QVERIFY(passes(scope, make({}), tz));
    QVERIFY(passes(scope, make({.categoryRawValue = QString(u""_qs)}), tz));
    // A known category set through the enum alone is enough to count as categorised.
    QVERIFY(!passes(scope, make({.category = TransactionCategory::groceries}), tz));
    // A deleted custom category still counts as a category.
    QVERIFY(!passes(scope, make({.categoryRawValue = u"custom:0A1B2C3D-0000-4000-8000-0000000000FF"_qs}), tz));
}

void TestTransactionScope::textSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("counterparty"); // "-": none
    QTest::addColumn<bool>("found");

    QTest::newRow("cafe finds CAFÉ") << "cafe" << QString::fromUtf8("CAFÉ DU PARC") << "-" << true;
    QTest::newRow("café finds cafe") << QString::fromUtf8("Café") << "cafe du parc" << "-" << true;
    QTest::newRow("Ecole finds école") << "Ecole" << QString::fromUtf8("école Sint-Jan") << "-" << true;
    QTest::newRow("école finds ECOLE") << QString::fromUtf8("école") << "ECOLE SINT-JAN" << "-" << true;
    // The query spells é as e plus a combining accent, the description as one capital É; they must
    // still meet after accents and case are set aside.
    QTest::newRow("decomposed query") << QString::fromUtf8("e\u0301cole") << QString::fromUtf8("\u00C9COLE")
                                      << "-" << true;
    QTest::newRow("plain ASCII case-insensitive") << "bAkKeRiJ" << "BAKKERIJ DE ZON" << "-" << true;
    QTest::newRow("ASCII miss") << "bakker" << "BAKKRIJ" << "-" << false;
    QTest::newRow("merchant name found") << "colruyt" << "Betaling 0423" << "OK COLRUYT HALLE" << true;
    // The word stands in the counterparty as stored but is not found, while "colruyt" from the
    // same text is. The search looks at the name derived from the counterparty, not at the stored
    // text itself.
    QTest::newRow("raw counterparty text not searched") << "halle" << "Betaling 0423" << "OK COLRUYT HALLE"
                                                        << false;
    QTest::newRow("cleaned counterparty searched") << "janssens" << "x" << "123456 BAKKERIJ JANSSENS" << true;
    // Accents are ignored on the transaction's side as well, even when the query is plain ASCII.
    QTest::newRow("accent only in the field") << "zon" << QString::fromUtf8("BAKKERIJ DE ZÖN")
                                                           << "-" << true;
}

void TestTransactionScope::textSearch()
{
    QFETCH(QString, query);
    QFETCH(QString, description);
    QFETCH(QString, counterparty);
    QFETCH(bool, found);

    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    // Every query is padded with blanks and a newline, so each row also proves that the search
    // text is trimmed first.
    scope.searchText = u"  "_qs + query + u"\n"_qs;
    const Transaction t = make({.description = description,
                                .counterparty = counterparty == u"-" ? std::nullopt : std::optional(counterparty)});
    QCOMPARE(passes(scope, t, tz), found);
}

void TestTransactionScope::amountSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("found");

    // The sign is ignored in an amount search: 12,50 finds both -12.50 and 12.5, and a comma or a
    // point may mark the decimals.
    QTest::newRow("12,50 finds -12.50") << "12,50" << "-12.50" << true;
    QTest::newRow("12,50 finds +12.5") << "12,50" << "12.5" << true;
    QTest::newRow("12.5 finds -12.50") << "12.5" << "-12.50" << true;
    QTest::newRow("euro sign and sign") << QString::fromUtf8("-€ 12,50") << "12.50" << true;
    // With both marks present the point groups thousands and the comma marks decimals, so this
    // reads as 1234.56.
    QTest::newRow("grouping") << "1.234,56" << "-1234.56" << true;
    // The amount must be equal, not close: one cent off is a miss.
    QTest::newRow("other amount") << "12,50" << "-12.51" << false;
    // One stray letter makes the whole query text only, rather than an amount with something after
    // it.
    QTest::newRow("letters are no amount") << "12,50a" << "-12.50" << false;
}

void TestTransactionScope::amountSearch()
{
    QFETCH(QString, query);
    QFETCH(QString, amount);
    QFETCH(bool, found);
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.searchText = query;
    const QByteArray text = amount.toLatin1();
    // The texts hold no trace of the amount.
    const Transaction t = make({.description = u"Huur"_qs, .amount = text.constData()});
    QCOMPARE(passes(scope, t, tz), found);
}

void TestTransactionScope::categoryAndSubcategorySearch()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));

    const QString groceries = displayName(TransactionCategory::groceries);
    // Drops the first and last letter and changes the case, so a match needs a case-blind search
    // inside the name. A name like "Groceries" would be searched as "ROCERIE".
    scope.searchText = groceries.mid(1, groceries.size() - 2).toUpper();
    auto filter = scope.prepare(tz, {});
    // Preparing turns the query into the raw values of the categories whose name fits; matching
    // then only has to look up the transaction's own value.
    QVERIFY(filter.categoryRawValues.contains(u"groceries"_qs));
    // The description holds nothing of the query, so the match can come from the category alone.
    QVERIFY(filter.matches(make({.description = u"x"_qs, .category = TransactionCategory::groceries})));
    QVERIFY(!filter.matches(make({.description = u"x"_qs, .category = TransactionCategory::housing})));

    // Only the localised name is searched, not the fixed Dutch one.
    if (!displayName(TransactionCategory::groceries).contains(u"Boodschappen")) {
        // Tried only when the localised name lacks this word; in a language where it is part of
        // the name, finding it would be right.
        scope.searchText = u"Boodschappen"_qs;
        filter = scope.prepare(tz, {});
        QVERIFY(!filter.categoryRawValues.contains(u"groceries"_qs));
        QVERIFY(!filter.matches(make({.description = u"x"_qs, .category = TransactionCategory::groceries})));
    }

    // Pocket money and kids share one name: both are found.
    scope.searchText = displayName(TransactionSubcategory::pocketMoney);
    filter = scope.prepare(tz, {});
    // A name does not point to one subcategory, so the prepared set has to hold every raw value
    // that carries it.
    QVERIFY(filter.subcategoryRawValues.contains(u"pocketMoney"_qs));
    QVERIFY(filter.subcategoryRawValues.contains(u"kids"_qs));
    QVERIFY(filter.matches(make({.description = u"x"_qs, .subcategory = TransactionSubcategory::kids})));
    QVERIFY(filter.matches(make({.description = u"x"_qs, .subcategory = TransactionSubcategory::pocketMoney})));
    QVERIFY(!filter.matches(make({.description = u"x"_qs, .subcategory = TransactionSubcategory::bakery})));

    // Communication is never searched.
    scope.searchText = u"090/1234"_qs;
    // The query occurs literally in the communication, so a hit here would mean that this field is
    // searched.
    QVERIFY(!passes(scope, make({.description = u"x"_qs, .communication = u"+++090/1234/56789+++"_qs}), tz));
}

void TestTransactionScope::customCategorySearch()
{
    const QTimeZone tz("Europe/Brussels");
    CustomCategory hobby{QUuid::fromString(u"{0A1B2C3D-0000-4000-8000-0000000000AA}"_qs),
                         QString::fromUtf8("Modélisme"), u"tag.fill"_qs, u"#4A90D9"_qs, 1, QUuid::createUuid()};
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.searchText = u"modelis"_qs;
    // Custom categories are known to the filter only through the list passed here; their names are
    // searched without regard to accents, so "modelis" fits "Modélisme".
    const auto filter = scope.prepare(tz, {hobby});
    QVERIFY(filter.categoryRawValues.contains(hobby.identifier()));
    // A transaction refers to a custom category by storing its identifier as the raw value, and
    // that is what the prepared set is compared with.
    QVERIFY(filter.matches(make({.description = u"x"_qs, .categoryRawValue = hobby.identifier()})));
}

void TestTransactionScope::hasActiveFiltersAndClearing()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 31));
    scope.accountId = QUuid::createUuid();
    scope.searchesAllMonths = true;
    scope.searchText = u" \n"_qs;
    // An account, the wish to search all months and blank search text do not count as active
    // filters, even together.
    QVERIFY(!scope.hasActiveFilters());

    TransactionScope busy = scope;
    busy.searchText = u"x"_qs;
    QVERIFY(busy.hasActiveFilters());
    busy = scope;
    // What counts is that a bound is set, not its value: a maximum of zero is still a filter.
    busy.maxAmount = Decimal(0);
    QVERIFY(busy.hasActiveFilters());
    // Starts again from the quiet scope, so the maximum of the previous check does not carry over.
    busy = scope;
    busy.direction = TransactionScope::Direction::outgoing;
    busy.uncategorizedOnly = true;
    busy.endDate = at(tz, 2025, 1, 1);
    QVERIFY(busy.hasActiveFilters());

    // Returns a changed copy that keeps the account and the month and drops the rest, including
    // searching all months, which was already on in the quiet scope.
    const TransactionScope cleared = busy.clearingFilters();
    QCOMPARE(cleared.accountId, scope.accountId);
    QCOMPARE(cleared.month, scope.month);
    QVERIFY(!cleared.hasActiveFilters());
    QVERIFY(!cleared.searchesAllMonths);
    QVERIFY(!cleared.endDate);
}

void TestTransactionScope::shiftingMonth()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 31, 10));
    scope.accountId = QUuid::createUuid();
    scope.uncategorizedOnly = true;
    scope.searchText = u"x"_qs;
    scope.searchesAllMonths = true;
    scope.minAmount = Decimal(5);
    // A positive count goes back in time. 31 March less one month has no 31st to land on, so the
    // day is cut to 28 February; the time of 10:00 stays.
    const TransactionScope back = scope.shiftingMonth(1, tz);
    QCOMPARE(back.month, at(tz, 2025, 2, 28, 10));
    QCOMPARE(back.accountId, scope.accountId);
    // The account and this flag survive a change of month, while search text, searching all months
    // and amount bounds are reset.
    QVERIFY(back.uncategorizedOnly);
    QVERIFY(back.searchText.isEmpty());
    QVERIFY(!back.searchesAllMonths);
    QVERIFY(!back.minAmount);
    // Thirteen months before March 2025 is February 2024, a leap year, so the day is cut to the
    // 29th instead of the 28th.
    QCOMPARE(scope.shiftingMonth(13, tz).month, at(tz, 2024, 2, 29, 10));
    QCOMPARE(scope.shiftingMonth(0, tz).month, scope.month);
}

void TestTransactionScope::shiftingIntoDaylightSavingGap_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("month");
    QTest::addColumn<QDateTime>("expected");
    const QTimeZone brussels("Europe/Brussels");
    const QTimeZone newYork("America/New_York");
    // 02:30 does not exist on the day clocks go forward; the shift lands just past the gap.
    QTest::newRow("brussels") << u"Europe/Brussels"_qs << at(brussels, 2025, 4, 30, 2, 30)
                              << at(brussels, 2025, 3, 30, 3, 30);
    // Going back from 9 April gives 02:15 on 9 March, inside the hour skipped from 02:00 to 03:00.
    // It moves on by that hour to 03:15 and keeps its minutes.
    QTest::newRow("new york") << u"America/New_York"_qs << at(newYork, 2025, 4, 9, 2, 15)
                              << at(newYork, 2025, 3, 9, 3, 15);
}

void TestTransactionScope::shiftingIntoDaylightSavingGap()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, month);
    QFETCH(QDateTime, expected);
    const QTimeZone tz(zone.toUtf8());
    const TransactionScope back = monthScope(month).shiftingMonth(1, tz);
    QCOMPARE(back.month, expected);
    // The previous month's bounds, not the current month's.
    const TransactionScope::PreparedFilter f = back.prepare(tz, {});
    // The expected bound is worked out from the starting month itself: April less one month gives
    // 1 March in both rows. A shift that ended up in the wrong month would show here.
    QCOMPARE(*f.lowerBound, QDate(month.toTimeZone(tz).date().addMonths(-1).year(),
                                  month.toTimeZone(tz).date().addMonths(-1).month(), 1)
                                .startOfDay(tz));
}

void TestTransactionScope::equalityUnderCanonicalEquivalence()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope a = monthScope(at(tz, 2025, 3, 1));
    TransactionScope b = a;
    a.searchText = QString::fromUtf8("caf\u00E9");
    // An e followed by a combining accent: other code points than the single é above, yet
    // canonically the same text.
    b.searchText = QString::fromUtf8("cafe\u0301");
    QCOMPARE(a, b);
    // The same instant written in UTC; the zone a month is expressed in plays no part in equality.
    b.month = b.month.toUTC();
    QCOMPARE(a, b);
    b.minAmount = dec("1.50");
    // Trailing zeros do not matter, since amounts are compared by value.
    a.minAmount = dec("1.5");
    QCOMPARE(a, b);
    // The other scope has no maximum at all, and a maximum of zero is not the same as none.
    a.maxAmount = Decimal(0);
    QVERIFY(a != b);
}

void TestTransactionScope::filterKeepsOrder()
{
    const QTimeZone tz("Europe/Brussels");
    TransactionScope scope = monthScope(at(tz, 2025, 3, 1));
    scope.direction = TransactionScope::Direction::outgoing;
    QList<Transaction> lines;
    for (int i = 0; i < 10; ++i)
        lines.append(make({.amount = i % 2 ? "-1" : "1"}));
    const QList<Transaction> kept = scope.filter(lines, tz, {});
    // Odd indexes hold -1 and even ones 1, so five of the ten lines are outgoing.
    QCOMPARE(kept.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(kept[i].id(), lines[2 * i + 1].id());
    // The one-step call on the scope has to agree with what filter() kept: lines[1] is in,
    // lines[0] is out.
    QVERIFY(scope.matches(lines[1], tz, {}));
    QVERIFY(!scope.matches(lines[0], tz, {}));
}

// Runs the slots under a QCoreApplication, as nothing here needs a display. The generated file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestTransactionScope)
#include "tst_TransactionScope.moc"
