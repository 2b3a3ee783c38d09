/*
 * Runs the categorisation cascade over single bank lines and checks which step answers, how sure
 * it is, and what gets counted, stored or looked up on the way. In the table tests a _data
 * function adds the rows, and the slot of the same name reads them by column name and runs once
 * per row. Tests that need a chosen model answer use Fixture, which plugs in FixedClassifier and
 * one learned rule; other cascade tests build the service from a context alone, so the built-in
 * model answers. Shared helpers add, read and check the common columns, so a column's name and its
 * place in the row must match on both sides.
 */
#include "categorization/SmartCategorizationService.h"

#include "categorization/BusinessLines.h"
#include "categorization/KeywordTables.h"
#include "categorization/MLCategorizationService.h"

#include "../support/CategorizerTesting.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include "StoreTesting.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the classifier actor: a fixed prediction, or none.
class FixedClassifier final : public TransactionClassifying
{
public:
    // Empty means no prediction and also makes isModelLoaded() false, so this one field plays both
    // a missing model and an answering one.
    std::optional<float> confidence;
    // The default is a category that no keyword or account step gives in cascade_data(), so an
    // entertainment answer there must have come from this classifier.
    TransactionCategory category = TransactionCategory::entertainment;
    // Lets a test tell a step that decided alone from one that asked the model first.
    int calls = 0;

    std::optional<CategorizationResult> categorize(const Transaction &) override
    {
        // Counted before the check for a prediction, so a question that gets no answer still
        // counts: the row "no model: fallback" expects the classifier to have been asked.
        ++calls;
        if (!confidence)
            return std::nullopt;
        // The probabilities hold just the predicted category. They must be present, because
        // cascade() expects them on an answer of the model and on no other.
        return CategorizationResult(category, std::nullopt, *confidence, CategorizationSource::mlModel,
                                    QMap<TransactionCategory, float>{{category, *confidence}});
    }
    bool isModelLoaded() const override { return confidence.has_value(); }
};

// Members are destroyed in reverse order: the service first, then the classifier and the
// container, and the directory last. Keep this order, since the service is built on the
// container's context and the container's store file lies in the directory.
struct Fixture
{
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;
    // Shared with the service, so a test can set the confidence and category after the fixture is
    // built and before the first line is categorised.
    std::shared_ptr<FixedClassifier> classifier = std::make_shared<FixedClassifier>();
    std::unique_ptr<SmartCategorizationService> service;

    Fixture()
    {
        // Each fixture gets its own directory and store, so rules and counters of one row cannot
        // leak into the next.
        container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"cascade.store"_qs)));
        // The pattern is lower case while the rows write the name with capitals, so a hit also
        // shows that the line's counterparty is lower-cased before it is compared. The rule has no
        // subcategory and no entity, and so serves the lines that are categorised without one.
        auto rule = std::make_shared<LearnedCategoryRule>(u"de zon"_qs, TransactionCategory::pets, std::nullopt,
                                                          QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
        // Stored before the service is made, so that the rule is there from the first line on.
        container->mainContext().insert(rule);
        (void)container->mainContext().save();
        service = std::make_unique<SmartCategorizationService>(container->mainContext(), classifier);
    }
};

} // namespace

// These must stand in the global namespace, which is why the unnamed namespace is closed above and
// opened again below. Qt Test needs them before the first addColumn() or QFETCH of such a type; a
// table with a column of a new type needs its own line here.
Q_DECLARE_METATYPE(AccountType)
Q_DECLARE_METATYPE(TransactionCategory)
Q_DECLARE_METATYPE(std::optional<TransactionSubcategory>)
Q_DECLARE_METATYPE(std::optional<float>)
Q_DECLARE_METATYPE(CategorizationSource)
Q_DECLARE_METATYPE(std::optional<EntityKind>)

namespace {

// The id of a stored entity of the kind, none without a kind.
std::optional<QUuid> storedEntity(ModelContext &context, const std::optional<EntityKind> &kind)
{
    // A row without an owner must leave the store untouched, so that the service gets no entity at
    // all.
    if (!kind)
        return std::nullopt;
    // Made here and returned, because the caller hands the same id to categorize() for the lookup
    // of the kind.
    const QUuid id = QUuid::createUuid();
    context.insert(std::make_shared<FinancialEntity>(id, u"Entity"_qs, *kind, u"BE"_qs, u"EUR"_qs, std::nullopt,
                                                     u"blue"_qs, 0));
    // A failed save gives no id. Where a kind was asked for, a caller can tell this from a row
    // without an owner by comparing has_value() of the two.
    if (!context.save())
        return std::nullopt;
    return id;
}

// Builds the text for QVERIFY2, which prints just the message it is given. With category,
// confidence and source in one line, a failure on one of them shows the other two as well.
QString answerText(const CategorizationResult &r)
{
    return rawValue(r.category) + u'@' + QString::number(r.confidence) + u' ' + rawValue(r.source);
}

// A bank line on an account, as table columns.
void addLineColumns()
{
    // The names must match those in fetchedLine(). The account type is added here but read by the
    // test itself, because it is an argument of categorize() and not part of the transaction.
    // Values in a row follow the order of the addColumn() calls, so these five come first in every
    // table that starts with this helper.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("communication");
    QTest::addColumn<AccountType>("accountType");
}

// QFETCH reads the row that is running, so this works in a helper as long as it is called from a
// test whose table was begun with addLineColumns().
Transaction fetchedLine()
{
    QFETCH(QString, amount);
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, communication);
    return categorizerTransaction(amount, counterparty, description, communication);
}

// What the cascade gives, as table columns: the category, its source, whether it is sure
// (0.8 or more).
void addAnswerColumns()
{
    // Called last by the tables that use it, so these three values close each row, after the
    // columns a table adds itself.
    QTest::addColumn<TransactionCategory>("category");
    QTest::addColumn<CategorizationSource>("source");
    QTest::addColumn<bool>("sure");
}

// A failed QVERIFY2 leaves this function and not the test that called it: the test is marked as
// failed, but its remaining lines still run.
void verifyAnswer(const CategorizationResult &r)
{
    QFETCH(TransactionCategory, category);
    QFETCH(CategorizationSource, source);
    QFETCH(bool, sure);
    QVERIFY2(r.category == category, qPrintable(answerText(r)));
    QVERIFY2(r.source == source, qPrintable(answerText(r)));
    // The bound is inclusive: an answer at exactly 0.8 is sure, one at 0.7 is not. Comparing the
    // two bools also fails a row that is surer than it should be.
    QVERIFY2((r.confidence >= 0.8f) == sure, qPrintable(answerText(r)));
}

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration. A slot whose name
// ends in _data is not run as a test but called beforehand to fill the table of the slot it is
// named after, so the two must be renamed together.
class TestSmartCategorizationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cascade_data();
    void cascade();
    void countersAndBreakdown();
    void batchKeepsOrder();
    void correctionsBecomeRules();
    void builtInModelAfterPaymentWording_data();
    void builtInModelAfterPaymentWording();
    void builtInModelOnMoneyComingIn_data();
    void builtInModelOnMoneyComingIn();
    void fewerConfidentWrongCategories_data();
    void fewerConfidentWrongCategories();
    void moneyInFromAnOrganisationIsNoSalary_data();
    void moneyInFromAnOrganisationIsNoSalary();
    void agreementBeforeCertainty_data();
    void agreementBeforeCertainty();
    void sureOnlyWhereTheModelAgreesAndBusinessLines_data();
    void sureOnlyWhereTheModelAgreesAndBusinessLines();
    void businessOwnerGivenWithoutTheStore();
    void anEntityBecomingACompany();
    void structuredCommunications_data();
    void structuredCommunications();
    void bankWordingAndTheAccountsType_data();
    void bankWordingAndTheAccountsType();
};

// The rows follow the cascade downwards: learned rule, keyword answer of 0.8 or more, account
// type, classifier from 0.7, weaker or held-back keyword answer, and last the fallback at 0.3.
// Many neighbouring rows differ in one value, so that the value which moves the decision can be
// read off.
void TestSmartCategorizationService::cascade_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<AccountType>("accountType");
    QTest::addColumn<std::optional<float>>("classifier");
    QTest::addColumn<TransactionCategory>("category");
    QTest::addColumn<std::optional<TransactionSubcategory>>("subcategory");
    QTest::addColumn<float>("confidence");
    QTest::addColumn<CategorizationSource>("source");
    QTest::addColumn<bool>("asksClassifier");

    using C = TransactionCategory;
    using S = TransactionSubcategory;
    using Src = CategorizationSource;
    // Typed empties, because each value must have exactly the type of its column; a bare
    // std::nullopt would not fit. For the same reason the filled values are wrapped in
    // std::optional.
    const std::optional<S> none;
    const std::optional<float> noModel;

    // All three steps have an answer here: the rule, the shop in the description and a classifier
    // at 0.99. The rule wins at 1.0 without the classifier being asked.
    QTest::newRow("learned rule beats keywords")
        << "-12" << "De Zon" << "delhaize" << AccountType::current << std::optional(0.99f) << C::pets << none << 1.0f
        << Src::userLearned << false;
    // A sure keyword answer is checked against the classifier (agreementBeforeCertainty).
    QTest::newRow("sure keyword answer")
        << "-12" << QString() << "DELHAIZE GENT" << AccountType::current << std::optional(0.6f) << C::groceries
        << std::optional(S::supermarket) << 0.95f << Src::builtInRules << true;
    // The classifier counts as asked although it has nothing to say: a sure keyword answer is put
    // to it whether or not a model is loaded. Without an objection the 0.95 stands, and the
    // savings account does not turn the purchase into savings.
    QTest::newRow("sure keyword beats savings account")
        << "-12" << QString() << "DELHAIZE GENT" << AccountType::savings << noModel << C::groceries
        << std::optional(S::supermarket) << 0.95f << Src::builtInRules << true;
    // Exactly 0.8 is enough for the keyword step to decide at once. The words for one's own
    // account make this a transfer; the payment word alone does not, as the rows on payment
    // wording show.
    QTest::newRow("transfer on current account at 0.8")
        << "-50" << QString() << "overschrijving eigen rekening" << AccountType::current << std::optional(0.6f) << C::transfers
        << none << 0.8f << Src::builtInRules << true;
    // Money coming in on a credit card is a transfer by the type of the account, at 1.0, so the
    // classifier's 0.99 is not asked for.
    QTest::newRow("transfer guard: credit card incoming goes to account type")
        << "50" << QString() << "overschrijving" << AccountType::creditCard << std::optional(0.99f) << C::transfers
        << none << 1.0f << Src::accountType << false;
    // The same text with the sign turned round: money out on a credit card is not settled by the
    // account type, so the classifier's 0.9 decides.
    QTest::newRow("transfer guard: credit card outgoing reaches classifier")
        << "-50" << QString() << "overschrijving" << AccountType::creditCard << std::optional(0.9f) << C::entertainment
        << none << 0.9f << Src::mlModel << true;
    // The keyword answer is held back on a credit card, not thrown away. The classifier's 0.5 is
    // under 0.7, so the transfer returns late with the same 0.8 that decides at once on a current
    // account.
    QTest::newRow("transfer guard: credit card outgoing, weak classifier, late keyword")
        << "-50" << QString() << "overschrijving eigen rekening" << AccountType::creditCard << std::optional(0.5f) << C::transfers
        << none << 0.8f << Src::builtInRules << true;
    // Asked whether the text names a spending (bankWordingAndTheAccountsType).
    QTest::newRow("transfer guard: savings outgoing")
        << "-50" << QString() << "overschrijving" << AccountType::savings << std::optional(0.99f) << C::savings
        << std::optional(S::savingsWithdrawal) << 1.0f << Src::accountType << true;
    // Zero is neither a deposit nor a withdrawal, so the plain savings subcategory is given. The
    // classifier is not asked here, unlike for the outgoing line in the row before.
    QTest::newRow("savings account, zero amount")
        << "0" << QString() << "xyzzy" << AccountType::savings << std::optional(0.99f) << C::savings
        << std::optional(S::savingsAccount) << 1.0f << Src::accountType << false;
    // The lower bound for the classifier is inclusive: 0.7 is accepted, and the next row shows
    // 0.69 falling through.
    QTest::newRow("classifier at 0.7 accepted")
        << "-12" << QString() << "xyzzy" << AccountType::current << std::optional(0.7f) << C::entertainment << none
        << 0.7f << Src::mlModel << true;
    // With the classifier dropped and no keyword in the text, money out ends as other at 0.3.
    QTest::newRow("classifier at 0.69 dropped")
        << "-12" << QString() << "xyzzy" << AccountType::current << std::optional(0.69f) << C::other << none << 0.3f
        << Src::fallback << true;
    // Differs from the row before in the sign of the amount. Money in that nothing explains is
    // read as salary by the late keyword step at 0.7, so it does not reach the fallback.
    QTest::newRow("late keyword: income fallback")
        << "12" << QString() << "xyzzy" << AccountType::current << std::optional(0.69f) << C::salary << none << 0.7f
        << Src::builtInRules << true;
    // The same line with the classifier raised from 0.69 to 0.75: the classifier comes before the
    // late keyword step, so the salary answer is not used.
    QTest::newRow("late keyword loses to classifier")
        << "12" << QString() << "xyzzy" << AccountType::current << std::optional(0.75f) << C::entertainment << none
        << 0.75f << Src::mlModel << true;
    // The bank's word for a payment gives no answer of its own, so the line is as open as one with
    // unknown text, and 0.75 is enough for the classifier.
    QTest::newRow("payment wording alone waits for the classifier")
        << "-50" << QString() << "overschrijving" << AccountType::current << std::optional(0.75f) << C::entertainment
        << none << 0.75f << Src::mlModel << true;
    // With 0.5 instead of 0.75 nothing is left to decide, and the line must not become a transfer
    // on the strength of the bank's word.
    QTest::newRow("payment wording alone, weak classifier: undecided")
        << "-50" << QString() << "overschrijving" << AccountType::current << std::optional(0.5f) << C::other
        << none << 0.3f << Src::fallback << true;
    QTest::newRow("no model: fallback")
        << "-12" << QString() << "xyzzy" << AccountType::notSet << noModel << C::other << none << 0.3f
        << Src::fallback << true;
}

void TestSmartCategorizationService::cascade()
{
    QFETCH(QString, amount);
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(AccountType, accountType);
    QFETCH(std::optional<float>, classifier);
    QFETCH(TransactionCategory, category);
    QFETCH(std::optional<TransactionSubcategory>, subcategory);
    QFETCH(float, confidence);
    QFETCH(CategorizationSource, source);
    QFETCH(bool, asksClassifier);

    Fixture f;
    // Must be set before categorize(), which reads it through the shared pointer.
    f.classifier->confidence = classifier;
    const Transaction t = categorizerTransaction(amount, counterparty, description);
    const CategorizationResult r = f.service->categorize(t, accountType, std::nullopt);
    QCOMPARE(r.category, category);
    QCOMPARE(r.subcategory, subcategory);
    // For floats QCOMPARE allows a tiny relative difference, so 0.95 need not match to the last
    // bit.
    QCOMPARE(r.confidence, confidence);
    QCOMPARE(r.source, source);
    // Checked in both directions: an answer of the model carries its probabilities, and an answer
    // of another step must have none.
    QCOMPARE(r.allProbabilities.has_value(), source == CategorizationSource::mlModel);
    // Compares whether the classifier was asked, not how often, so a step that asks again does not
    // break the row.
    QCOMPARE(f.classifier->calls > 0, asksClassifier);
}

// Five lines are categorised, but the total is 4, because answers from the account type are
// counted apart. The shares are taken from that total: 3 of 4 learned gives 75, 1 of 4 fallback
// gives 25.
void TestSmartCategorizationService::countersAndBreakdown()
{
    Fixture f;
    SmartCategorizationService &s = *f.service;
    // Before the first line there is no total to divide by, so the breakdown is empty and does not
    // list zeros.
    QVERIFY(s.sourceBreakdown().isEmpty());
    for (int i = 0; i < 3; ++i)
        s.categorize(categorizerTransaction(u"-5", u"De Zon"_qs, u"x"_qs), AccountType::current, std::nullopt);
    // The same unknown text goes to two account types. On the current account it falls to the
    // fallback, on the savings account the account type answers. The classifier has no confidence
    // set and so stays out of both.
    s.categorize(categorizerTransaction(u"-5", QString(), u"xyzzy"_qs), AccountType::current, std::nullopt);
    s.categorize(categorizerTransaction(u"-5", QString(), u"xyzzy"_qs), AccountType::savings, std::nullopt);

    QCOMPARE(s.userLearnedCount(), 3);
    QCOMPARE(s.fallbackCount(), 1);
    QCOMPARE(s.accountTypeCount(), 1);
    QCOMPARE(s.totalCategorizations(), 4);
    const auto breakdown = s.sourceBreakdown();
    // Once something is counted, the four sources in the total are all listed, also those at zero.
    // The account type is missing from the map altogether, as the last check of this block shows.
    QCOMPARE(breakdown.size(), 4);
    QCOMPARE(breakdown.value(CategorizationSource::userLearned), 75.0);
    QCOMPARE(breakdown.value(CategorizationSource::fallback), 25.0);
    QCOMPARE(breakdown.value(CategorizationSource::mlModel), 0.0);
    QCOMPARE(breakdown.value(CategorizationSource::builtInRules), 0.0);
    QVERIFY(!breakdown.contains(CategorizationSource::accountType));

    // The reset clears the total and with it the breakdown, but leaves the account type counter at
    // 1.
    s.resetStatistics();
    QCOMPARE(s.totalCategorizations(), 0);
    QCOMPARE(s.accountTypeCount(), 1);
    QVERIFY(s.sourceBreakdown().isEmpty());
}

void TestSmartCategorizationService::batchKeepsOrder()
{
    Fixture f;
    // The typed empty list selects the batch overload, which must return an empty list for it.
    QVERIFY(f.service->categorize(QList<Transaction>()).isEmpty());
    // One line for each outcome, so that a swapped order shows in the sources: the learned name, a
    // shop the keywords know, and unknown text with no model to help.
    const QList<Transaction> input = {categorizerTransaction(u"-5", u"De Zon"_qs, u"x"_qs),
                                      categorizerTransaction(u"-5", QString(), u"DELHAIZE"_qs),
                                      categorizerTransaction(u"-5", QString(), u"xyzzy"_qs)};
    const auto out = f.service->categorize(input);
    QCOMPARE(out.size(), 3);
    // Each result is a pair of the transaction and its answer, so both the order and the pairing
    // are checked here.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(out.at(i).first, input.at(i));
    QCOMPARE(out.at(0).second.source, CategorizationSource::userLearned);
    QCOMPARE(out.at(1).second.source, CategorizationSource::builtInRules);
    QCOMPARE(out.at(2).second.source, CategorizationSource::fallback);
    // The batch's rule use is already stored.
    QCOMPARE(f.service->learnedRulesService().totalApplications(), 1);
}

// Shows two ways to teach the service. recordUserCorrection() takes the whole transaction and
// derives the pattern from it; recordCorrection() stores the text it is given. The description
// carries a shop that the keywords know, so a rule that does not apply shows as an answer of the
// built-in rules.
void TestSmartCategorizationService::correctionsBecomeRules()
{
    Fixture f;
    // This id is in no stored entity. It just ties the rule to an owner.
    const QUuid entity = QUuid::createUuid();
    // The blanks and the payment word around the name are there on purpose: the rule made from
    // this line must find the same line again.
    const Transaction t = categorizerTransaction(u"-5", u"  Bancontact Kapsalon Noord  "_qs, u"DELHAIZE"_qs);
    f.service->recordUserCorrection(t, TransactionCategory::personalCare, TransactionSubcategory::hair, entity);
    auto r = f.service->categorize(t, AccountType::current, entity);
    QCOMPARE(r.source, CategorizationSource::userLearned);
    QCOMPARE(r.subcategory, std::optional(TransactionSubcategory::hair));
    // Without the entity the correction does not apply, so the shop in the description decides. A
    // rule learned for one owner must not reach lines that have none.
    QCOMPARE(f.service->categorize(t, AccountType::current, std::nullopt).source, CategorizationSource::builtInRules);

    // Taken as given, not normalised.
    f.service->recordCorrection(u"Kapsalon Noord"_qs, TransactionCategory::gifts, std::nullopt);
    QCOMPARE(f.service->categorize(t, AccountType::current, std::nullopt).source, CategorizationSource::builtInRules);
    // The line's name is lower-cased before the comparison and the stored pattern is not, so the
    // spelling with capitals above found nothing while this one matches. Callers of
    // recordCorrection() must pass the pattern in that form.
    f.service->recordCorrection(u"kapsalon noord"_qs, TransactionCategory::gifts, std::nullopt);
    QCOMPARE(f.service->categorize(t, AccountType::current, std::nullopt).category, TransactionCategory::gifts);
}

// Bank lines whose keyword answer used to rest on payment wording alone, through the
// whole cascade with the built-in model.
void TestSmartCategorizationService::builtInModelAfterPaymentWording_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<TransactionCategory>("category");
    QTest::addColumn<CategorizationSource>("source");
    using C = TransactionCategory;
    using Src = CategorizationSource;
    // The line is mostly card wording, place, date and card number; the trade of the shop is the
    // part that should decide. The keywords leave it open, so the model has to find it.
    QTest::newRow("card payment at a hairdresser")
        << "-25" << QString()
        << "Betaling Bancontact KAPSALON LINDA GENT 12-03-2024 om 10.15 uur met KBC-debetkaart 5167 XXXX XXXX 4841"
        << C::personalCare << Src::mlModel;
    QTest::newRow("card payment at a bookshop")
        << "-31" << QString()
        << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 LIBRAIRIE DU PARC NAMUR 14/03 REFERENCE BANQUE : "
           "10293847561234 DATE VALEUR : 14/03/2024"
        << C::shopping << Src::mlModel;
    QTest::newRow("e-scooter ride") << "-3.10" << QString()
                                    << "Betaling Bancontact DOTT SCOOTER BRUSSEL 02-05-2024 om 18.40 uur" << C::transport
                                    << Src::mlModel;
    // The same card wording as at the bookshop, but the keywords know this trade, so they answer
    // and the model does not take over.
    QTest::newRow("carte de debit purchase at a bakery")
        << "-6.40" << QString() << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 BOULANGERIE DUMONT LIEGE"
        << C::groceries << Src::builtInRules;
    // The words for a direct debit say how the money was paid, not for what, so the insurer's name
    // must settle it.
    QTest::newRow("direct debit of an insurer")
        << "-48.20" << "YUZZU" << "Europese domiciliëring Schuldeiser: BE12ZZZ0123456789 Mandaat: 884422"
        << C::insurance << Src::mlModel;
    // Here the payment wording is itself the subject: the word for a cash withdrawal decides,
    // although the card scheme's name stands beside it.
    QTest::newRow("real withdrawal") << "-50" << QString() << "Geldopname Bancontact LEUVEN 12/03" << C::cash
                                     << Src::builtInRules;
    // A debit card is named here as in the first row, but together with the word for costs it
    // means a fee and not a purchase.
    QTest::newRow("card fees") << "-15" << "KBC" << "Kosten debetkaart" << C::bankFees << Src::builtInRules;
    QTest::newRow("own-account transfer") << "-500" << QString() << "Overschrijving naar eigen rekening BE12 3456 7890 1234"
                                          << C::transfers << Src::builtInRules;
}

void TestSmartCategorizationService::builtInModelAfterPaymentWording()
{
    QFETCH(QString, amount);
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(TransactionCategory, category);
    QFETCH(CategorizationSource, source);

    // Declared before the container and the service, and so destroyed after them, when the store
    // in it is no longer in use.
    QTemporaryDir dir;
    const auto container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"cascade.store"_qs)));
    // No classifier is passed, so this service works with its built-in model.
    SmartCategorizationService service(container->mainContext());
    // An empty counterparty is passed on as a null string, so a row may write either form.
    const Transaction t = categorizerTransaction(amount, counterparty.isEmpty() ? QString() : counterparty, description);
    const CategorizationResult r = service.categorize(t, AccountType::current, std::nullopt);
    QCOMPARE(r.category, category);
    QCOMPARE(r.source, source);
    // An answer of the model may not reach the caller below this bound. A keyword answer has no
    // such limit, so it is not checked.
    if (source == CategorizationSource::mlModel)
        QVERIFY2(r.confidence >= SmartCategorizationService::mlConfidenceThreshold, qPrintable(QString::number(r.confidence)));
}

// Money coming in from names that are otherwise paid (a hospital, a municipality, a
// shop, a mutuality): the wording of the line, not the payer's trade, decides. The
// keyword lists know none of these words, so the built-in model answers.
void TestSmartCategorizationService::builtInModelOnMoneyComingIn_data()
{
    // There is no amount column, because the test gives all rows the same positive amount. No
    // source column is needed either, since the model must answer each row.
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("communication");
    QTest::addColumn<TransactionCategory>("category");
    using C = TransactionCategory;
    // The payer is a place one normally pays, so a decision on the name alone would give health.
    // The word for wages in the communication must outweigh it.
    QTest::newRow("salary from a hospital") << "AZ Sint-Vincentius" << "Overschrijving van BE62 0017 2233 4455"
                                            << "Wedde april 2025" << C::salary;
    QTest::newRow("salary from a municipality")
        << "Commune de Jemeppe" << "Virement en votre faveur Commune de Jemeppe" << "Traitement avril 2025" << C::salary;
    QTest::newRow("salary from a childcare non-profit")
        << "Kinderdagverblijf De Bolleboos vzw" << "Overschrijving van BE22 3333 4444 5555" << "wedde mei" << C::salary;
    // The word for a repayment decides, although the payer and the treatment both point to health.
    QTest::newRow("refund of a mutuality") << "Mutualité chrétienne" << "Virement en votre faveur Mutualité chrétienne"
                                           << "Remboursement kinésithérapie" << C::refunds;
    QTest::newRow("credit note of a shop") << "Coolblue België" << "Overschrijving van BE11 1111 2222 3333"
                                           << "creditnota 88812" << C::refunds;
}

void TestSmartCategorizationService::builtInModelOnMoneyComingIn()
{
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, communication);
    QFETCH(TransactionCategory, category);

    QTemporaryDir dir;
    const auto container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"cascade.store"_qs)));
    SmartCategorizationService service(container->mainContext());
    // The amount has to stay positive: the sign tells income from spending, and the expected
    // categories hold for money coming in.
    const Transaction t = categorizerTransaction(u"1850.40", counterparty, description, communication);
    const CategorizationResult r = service.categorize(t, AccountType::current, std::nullopt);
    QCOMPARE(r.category, category);
    QCOMPARE(r.source, CategorizationSource::mlModel);
}

// Lines of each kind that used to get a wrong category at 0.8 or more, through the whole
// cascade with the built-in model: the category, the step that decides and whether it
// is sure (0.8 or more).
void TestSmartCategorizationService::fewerConfidentWrongCategories_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("communication");
    QTest::addColumn<TransactionCategory>("category");
    QTest::addColumn<CategorizationSource>("source");
    QTest::addColumn<bool>("sure");
    using C = TransactionCategory;
    using Src = CategorizationSource;
    // A null string for the fields a bank line leaves out.
    const QString none;
    // The most specific match wins.
    QTest::newRow("specific: withdrawal at a supermarket's machine")
        << "-50" << none << "Geldopname Bancontact ALDI MORTSEL 04/03" << none << C::cash << Src::builtInRules << true;
    // The name contains an insurer's, but the word for debit interest is more specific. If the
    // name won, this would be a sure and wrong insurance answer.
    QTest::newRow("specific: debit interest at an insurer's bank")
        << "-9.20" << "AXA Bank" << "Debetrente zichtrekening 2e kwartaal" << none << C::bankFees << Src::builtInRules
        << true;
    QTest::newRow("specific: intérêts débiteurs") << "-6.75" << "AXA Banque" << "Intérêts débiteurs 2e trimestre" << none
                                                  << C::bankFees << Src::builtInRules << true;
    // The refused payment names a telecom company. What was charged is the fee, so the wording
    // about costs must win over the name.
    QTest::newRow("specific: fee of a refused direct debit")
        << "-5" << "Belfius" << "Kosten geweigerde domiciliëring Orange Belgium" << none << C::bankFees
        << Src::builtInRules << true;
    QTest::newRow("specific: yearly fee of a credit card")
        << "-29" << "KBC" << "Jaarbijdrage KBC-kredietkaart Gold" << none << C::bankFees << Src::builtInRules << true;
    // Whole words for common parts of longer words.
    // The vocabulary knows a training hall for a gym.
    QTest::newRow("whole words: a training hall is no train")
        << "-35" << "TRAININGSZAAL NOORD" << "Betaling Bancontact TRAININGSZAAL NOORD GENT" << none << C::sports
        << Src::mlModel << true;
    // The counterpart of the row before: as a word of its own the same letters do mean a train, so
    // the keywords answer and are sure.
    QTest::newRow("whole words: a train ticket") << "-14.60" << none << "Achat Bancontact TRAIN NAMUR-LIEGE 05/03"
                                                 << none << C::transport << Src::builtInRules << true;
    // Generic words never decide alone.
    // "AZ" (algemeen ziekenhuis) names the hospital; the non-profit's form says nothing.
    QTest::newRow("generic: a hospital non-profit is a hospital, no charity")
        << "-60" << "AZ Herentals vzw" << "Overschrijving naar BE12 0017 1111 2222" << "Raadpleging 12/03" << C::health
        << Src::builtInRules << true;
    // The model is not sure here: the non-profit's form answers late, and below 0.8.
    QTest::newRow("generic: a non-profit alone is no sure charity")
        << "-60" << "Kravo vzw" << "Overschrijving naar BE12 0017 1111 2222" << "Factuur 12/03" << C::charity
        << Src::builtInRules << false;
    // The legal form is the same as in the two rows before, yet the club's name and the membership
    // fee lead the model to sports. The form must not get in first.
    QTest::newRow("generic: a sports club non-profit")
        << "-150" << "Hockeyclub Gapaard vzw" << "Overschrijving naar BE33 0017 3333 4444" << "Lidgeld 2025" << C::sports
        << Src::mlModel << true;
    // Two words compete here: the municipality, which is generic, and the swimming pool, which is
    // specific and decides.
    QTest::newRow("generic: a municipality's pool") << "-4" << "Gemeente Brasschaat" << "Zwembad beurtenkaart" << none
                                                    << C::sports << Src::builtInRules << true;
    // With no specific word beside it, the municipality gives no keyword answer, and the model
    // decides on government.
    QTest::newRow("generic: a municipality alone") << "-12" << "Gemeente Essen" << "Uittreksel bevolkingsregister" << none
                                                   << C::government << Src::mlModel << true;
    // The built-in model: rent paid in by a person.
    QTest::newRow("model: huur from a person") << "650" << "Vermeulen Tom" << "Overschrijving van BE12 0011 2222 3333"
                                               << "Huur mei" << C::sideIncome << Src::mlModel << true;
    // The same case as the row before in French, and in German in the next: a rent word, a person
    // as payer and a positive amount. Each language needs its own row, as the words share nothing.
    QTest::newRow("model: loyer from a person") << "700" << "DUMONT CLAIRE" << "Virement en votre faveur"
                                                << "Loyer juin" << C::sideIncome << Src::mlModel << true;
    QTest::newRow("model: Miete from a person") << "520" << "Keller Jonas" << "Gutschrift" << "Miete Juli"
                                                << C::sideIncome << Src::mlModel << true;
}

void TestSmartCategorizationService::fewerConfidentWrongCategories()
{
    QFETCH(QString, amount);
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, communication);
    QFETCH(TransactionCategory, category);
    QFETCH(CategorizationSource, source);
    QFETCH(bool, sure);

    QTemporaryDir dir;
    const auto container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"cascade.store"_qs)));
    SmartCategorizationService service(container->mainContext());
    const Transaction t = categorizerTransaction(amount, counterparty, description, communication);
    const CategorizationResult r = service.categorize(t, AccountType::current, std::nullopt);
    // Built here because this table was laid out without addLineColumns() and addAnswerColumns();
    // the form is that of answerText().
    const QString answer = rawValue(r.category) + u'@' + QString::number(r.confidence) + u' ' + rawValue(r.source);
    QVERIFY2(r.category == category, qPrintable(answer));
    QVERIFY2(r.source == source, qPrintable(answer));
    QVERIFY2((r.confidence >= 0.8f) == sure, qPrintable(answer));
}

// Money coming in from an organisation with no wording that says what it is.
void TestSmartCategorizationService::moneyInFromAnOrganisationIsNoSalary_data()
{
    // The table has no expected category. The test rules out one answer, a confident salary, and
    // accepts any other.
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("communication");
    QTest::newRow("municipality") << "Gemeente Edegem" << "Overschrijving van BE61 0910 0000 1212"
                                  << "+++123/4567/89002+++";
    QTest::newRow("non-profit") << "Vzw Den Tip" << "Overschrijving van BE22 7350 1111 2222" << "Dossier 2025-118";
    QTest::newRow("public body") << "Service public de Wallonie" << "Virement en votre faveur" << "Réf. 778812";
}

void TestSmartCategorizationService::moneyInFromAnOrganisationIsNoSalary()
{
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, communication);

    // The model is asked directly, not through the cascade. There the late keyword step can read
    // unexplained money in as salary at 0.7, and that would hide what the model said.
    MLCategorizationService model;
    // Without a model to load the call returns false, and the model must still answer below from
    // what is built in.
    QVERIFY(!model.loadModel(std::nullopt));
    const auto r = model.categorize(categorizerTransaction(u"240", counterparty, description, communication));
    // Must come before the arrow operators below, which need a value.
    QVERIFY(r);
    // Salary is allowed under the threshold, because the cascade drops such an answer of the
    // model. At or above it the salary would be taken over.
    QVERIFY2(r->category != TransactionCategory::salary || r->confidence < SmartCategorizationService::mlConfidenceThreshold,
             qPrintable(rawValue(r->category) + u'@' + QString::number(r->confidence)));
}

// The thresholds of the agreement rule and of the business lines, with a classifier whose
// answer the row sets: the category given, its source and whether it is sure (0.8 or
// more).
void TestSmartCategorizationService::agreementBeforeCertainty_data()
{
    // A row holds the five line values, then the category and confidence the classifier will give,
    // then the expected answer. These calls must stay in that order.
    addLineColumns();
    QTest::addColumn<TransactionCategory>("modelCategory");
    QTest::addColumn<std::optional<float>>("modelConfidence");
    addAnswerColumns();
    using C = TransactionCategory;
    using Src = CategorizationSource;
    const QString none;
    // Gives a confidence just under a bound, to test its lower side: for a bound of 0.7 it would
    // be 0.69.
    const auto below = [](float threshold) { return std::optional(threshold - 0.01f); };
    // Read from the rule itself, so the rows move with it when a bound is changed. They hold as
    // long as the bar for a contradiction lies at least 0.01 under the one for taking over, and
    // the latter is 0.8 or more, since its row expects a sure answer.
    const float contradiction = agreementRule.contradiction;
    const float takeOver = agreementRule.takeOver;
    const auto A = AccountType::current;
    const auto B = AccountType::business;

    QTest::newRow("model agrees") << "-12" << none << "DELHAIZE GENT" << none << A << C::groceries
                                  << std::optional(0.99f) << C::groceries << Src::builtInRules << true;
    // Without a confidence the classifier returns nothing, so the category in this row plays no
    // part.
    QTest::newRow("no model") << "-12" << none << "DELHAIZE GENT" << none << A << C::entertainment
                              << std::optional<float>() << C::groceries << Src::builtInRules << true;
    // Four rows take one line and one contradicting category upwards through the bounds. Just
    // under the first bound the keyword answer stays sure; from that bound it keeps its category
    // but drops below 0.8; from the second bound the model's category replaces it.
    QTest::newRow("contradiction below the bar") << "-12" << none << "DELHAIZE GENT" << none << A << C::entertainment
                                                 << below(contradiction) << C::groceries << Src::builtInRules << true;
    QTest::newRow("contradiction at the bar: suggested")
        << "-12" << none << "DELHAIZE GENT" << none << A << C::entertainment << std::optional(contradiction)
        << C::groceries << Src::builtInRules << false;
    QTest::newRow("contradiction below take-over: suggested")
        << "-12" << none << "DELHAIZE GENT" << none << A << C::entertainment << below(takeOver) << C::groceries
        << Src::builtInRules << false;
    // The bound is inclusive, as the row before shows from just beneath it. Here both category and
    // source change, so the answer is reported as the model's own.
    QTest::newRow("contradiction at take-over: the model's answer")
        << "-12" << none << "DELHAIZE GENT" << none << A << C::entertainment << std::optional(takeOver)
        << C::entertainment << Src::mlModel << true;
    // A model that says other has found no category, so even 0.99 is no reason to doubt the
    // keywords.
    QTest::newRow("the model's other contradicts nothing") << "-12" << none << "DELHAIZE GENT" << none << A << C::other
                                                           << std::optional(0.99f) << C::groceries << Src::builtInRules
                                                           << true;
    // A contradiction at 0.99 would take over from the keywords, but the learned rule answers
    // first and is not put to the model at all.
    QTest::newRow("learned rule alone") << "-12" << "De Zon" << "DELHAIZE GENT" << none << A << C::entertainment
                                        << std::optional(0.99f) << C::pets << Src::userLearned << true;
    // Business lines: below early acceptance, unless the model is sure of something a
    // business may pay or earn.
    QTest::newRow("business: supplier invoice") << "-480" << "Drukkerij Vandamme BV" << "Overschrijving naar BE71 0961 2345 6769"
                                                << "Factuur 2025-0412" << B << C::shopping << below(takeOver)
                                                << C::business << Src::accountType << false;
    // The same invoice as in the row before with the model moved up by 0.01 to the bound. Shopping
    // is something a company may pay for, so the model wins.
    QTest::newRow("business: the model sure of another category")
        << "-480" << "Drukkerij Vandamme BV" << "Overschrijving naar BE71 0961 2345 6769" << "Factuur 2025-0412" << B
        << C::shopping << std::optional(takeOver) << C::shopping << Src::mlModel << true;
    // Salary is income of a person. However sure the model is, on a business account the fee stays
    // revenue, and stays below 0.8 so that it is suggested and not settled.
    QTest::newRow("business: fee earned, the model sure of a salary")
        << "1210" << "Studio Noord BVBA" << "Overschrijving van BE55 0017 1234 5678" << "Ereloon ontwerp logo" << B
        << C::salary << std::optional(0.99f) << C::revenue << Src::accountType << false;
    // Side income is refused in the same way as salary.
    QTest::newRow("business: fee earned, the model sure of side income")
        << "1210" << "Studio Noord BVBA" << "Overschrijving van BE55 0017 1234 5678" << "Ereloon ontwerp logo" << B
        << C::sideIncome << std::optional(0.99f) << C::revenue << Src::accountType << false;
    // A refund is something a company can receive, so here the model takes over, although the
    // invoice word would also fit revenue.
    QTest::newRow("business: money in, the model sure of a refund")
        << "1210" << "Studio Noord BVBA" << "Overschrijving van BE55 0017 1234 5678" << "Terugstorting factuur 2025-11"
        << B << C::refunds << std::optional(takeOver) << C::refunds << Src::mlModel << true;
    // An invoice word on a business account does not push aside a sure keyword answer that the
    // model shares.
    QTest::newRow("business: a sure keyword answer decides first")
        << "-64.50" << "Proximus" << "Domiciliëring Proximus" << "Factuur 2025/03" << B << C::telecom
        << std::optional(0.99f) << C::telecom << Src::builtInRules << true;
    QTest::newRow("business: learned rule alone") << "-480" << "De Zon" << "Overschrijving" << "Factuur 12" << B
                                                  << C::shopping << std::optional(0.5f) << C::pets << Src::userLearned
                                                  << true;
    // The bank's wording makes no transfer: an unsure model leaves it undecided.
    QTest::newRow("household: supplier invoice") << "-480" << "Drukkerij Vandamme BV"
                                                 << "Overschrijving naar BE71 0961 2345 6769" << "Factuur 2025-0412" << A
                                                 << C::shopping << std::optional(0.5f) << C::other
                                                 << Src::fallback << false;
}

void TestSmartCategorizationService::agreementBeforeCertainty()
{
    QFETCH(AccountType, accountType);
    QFETCH(TransactionCategory, modelCategory);
    QFETCH(std::optional<float>, modelConfidence);
    QFETCH(CategorizationSource, source);

    Fixture f;
    // Both fields must be set before the call. The category matters only when the row gives a
    // confidence.
    f.classifier->category = modelCategory;
    f.classifier->confidence = modelConfidence;
    verifyAnswer(f.service->categorize(fetchedLine(), accountType, std::nullopt));
    // The learned rule is the only step that does not ask.
    QCOMPARE(f.classifier->calls > 0, source != CategorizationSource::userLearned);
}

// Made-up lines of the kinds that the keyword step answered wrongly and surely, and the
// business lines of a company, through the whole cascade with the built-in model.
void TestSmartCategorizationService::sureOnlyWhereTheModelAgreesAndBusinessLines_data()
{
    // A row holds the line, then the kind of the stored owner, the expected subcategory and the
    // three answer columns.
    addLineColumns();
    QTest::addColumn<std::optional<EntityKind>>("owner");
    QTest::addColumn<std::optional<TransactionSubcategory>>("subcategory");
    addAnswerColumns();
    using C = TransactionCategory;
    using S = TransactionSubcategory;
    using Src = CategorizationSource;
    const QString none;
    const std::optional<S> noSub;
    // An empty value and not EntityKind::household: with it no entity is stored, and the service
    // is called without an id.
    const std::optional<EntityKind> household;
    const auto A = AccountType::current;
    const auto B = AccountType::business;

    // The keyword step reads these as health, telecom, subscriptions, shopping, telecom.
    QTest::newRow("agreement: a charity's direct debit")
        << "-12" << "Dokters van de Wereld" << "Europese domiciliëring Dokters van de Wereld" << "Maandelijkse steun" << A
        << household << noSub << C::charity << Src::mlModel << true;
    QTest::newRow("agreement: a ticket in the train operator's app")
        << "-9.40" << none << "Betaling NMBS Mobile app ticket Brussel-Gent 12/03" << none << A << household
        << noSub << C::transport << Src::mlModel << true;
    // The word for a subscription stands in the line twice, but the operator is a bus company, so
    // the model's transport must beat the keyword answer.
    QTest::newRow("agreement: a bus operator's season ticket")
        << "-52" << "De Lijn" << "Domiciliëring De Lijn abonnement" << "Abonnement maart" << A << household
        << noSub << C::transport << Src::mlModel << true;
    QTest::newRow("agreement: retrait distributeur") << "-60" << none << "Retrait distributeur Bpost Namur 12/03" << none
                                                     << A << household << noSub << C::cash << Src::mlModel << true;
    // The letters for a mobile phone would make this a telecom bill. It is a card payment at a
    // repair shop, which the model must recognise surely enough to take over.
    QTest::newRow("agreement: a phone repair shop") << "-89" << none
                                                    << "Betaling Bancontact GSM REPARATIE CENTER ANTWERPEN 12/03" << none
                                                    << A << household << noSub << C::shopping << Src::mlModel << true;
    // The control for the rows above: where both agree, the keyword answer stays, together with
    // its subcategory.
    QTest::newRow("agreement: a sure answer the model shares")
        << "-12" << none << "DELHAIZE GENT" << none << A << household << std::optional(S::supermarket) << C::groceries
        << Src::builtInRules << true;
    // Business lines.
    QTest::newRow("business: a supplier's invoice") << "-484" << "Drukkerij Vandamme BV"
                                                    << "Overschrijving naar BE71 0961 2345 6769" << "Factuur 2025-0412"
                                                    << B << household << std::optional(S::businessInvoice) << C::business
                                                    << Src::accountType << false;
    // No invoice word is needed: the structured communication together with the company form in
    // the name makes this a supplier's invoice.
    QTest::newRow("business: a structured communication to a company")
        << "-89.30" << "Lyreco Belgium NV" << "Europese overschrijving naar BE12 3100 4455 6677" << "+++090/1234/56789+++"
        << B << household << std::optional(S::businessInvoice) << C::business << Src::accountType << false;
    // The same communication as in the row before, but paid to a person. That is not enough for a
    // business line, and nothing else in the text decides.
    QTest::newRow("business: a structured communication to a person")
        << "-250" << "Janssens Piet" << "Overschrijving naar BE12 3100 4455 6677" << "+++090/1234/56789+++" << B
        << household << noSub << C::other << Src::fallback << false;
    QTest::newRow("business: a designer's fee") << "1210" << "Studio Noord BVBA" << "Overschrijving van BE55 0017 1234 5678"
                                                << "Ereloon ontwerp logo" << B << household << std::optional(S::invoicePayment)
                                                << C::revenue << Src::accountType << false;
    QTest::newRow("business: honoraires") << "850" << "Atelier Lumière SRL" << "Virement en votre faveur"
                                          << "Honoraires mars 2025" << B << household << std::optional(S::invoicePayment)
                                          << C::revenue << Src::accountType << false;
    // For money in the invoice word is enough, even when a person pays. On an account that is no
    // business the same line stays an unsure salary, as a later row shows.
    QTest::newRow("business: an invoice paid by a person") << "320" << "Peeters Anna"
                                                           << "Overschrijving van BE33 0634 1111 2222" << "Factuur 2025-17"
                                                           << B << household << std::optional(S::invoicePayment)
                                                           << C::revenue << Src::accountType << false;
    QTest::newRow("business: a structured communication from a company")
        << "2400" << "Acme Consulting NV" << "Overschrijving van BE88 0017 9988 7766" << "+++101/0001/01234+++" << B
        << household << std::optional(S::invoicePayment) << C::revenue << Src::accountType << false;
    // The account type is the plain current one; the owner's kind alone makes this a business
    // account. A business is recognised by either of the two.
    QTest::newRow("business: Rechnung on a company's current account")
        << "-118" << "Druckerei Schmitz GmbH" << "Überweisung an Druckerei Schmitz GmbH" << "Rechnung 4471" << A
        << std::optional(EntityKind::company) << std::optional(S::businessInvoice) << C::business << Src::accountType
        << false;
    QTest::newRow("business: invoice on a sole proprietor's current account")
        << "-118" << "Webhost Pro BV" << "Overschrijving naar BE71 0961 2345 6769" << "Invoice INV-2025-88" << A
        << std::optional(EntityKind::soleProprietorship) << std::optional(S::businessInvoice) << C::business
        << Src::accountType << false;
    // The same line as for the company two rows above, with a different owner. The business step
    // is skipped and the model answers, accepted from 0.7 but still under 0.8.
    QTest::newRow("business: not on a non-profit's account")
        << "-118" << "Druckerei Schmitz GmbH" << "Überweisung an Druckerei Schmitz GmbH" << "Rechnung 4471" << A
        << std::optional(EntityKind::nonprofit) << noSub << C::shopping << Src::mlModel << false;
    // Without a business the invoice word has no effect, and the late keyword step reads the
    // unexplained money in as salary, below 0.8.
    QTest::newRow("business: not on a household's account")
        << "320" << "Peeters Anna" << "Overschrijving van BE33 0634 1111 2222" << "Factuur 2025-17" << A << household
        << noSub << C::salary << Src::builtInRules << false;
    QTest::newRow("business: the keyword step decides first") << "-64.50" << "Proximus" << "Domiciliëring Proximus"
                                                              << "Factuur 2025/03" << B << household << noSub
                                                              << C::telecom << Src::builtInRules << true;
}

void TestSmartCategorizationService::sureOnlyWhereTheModelAgreesAndBusinessLines()
{
    QFETCH(AccountType, accountType);
    QFETCH(std::optional<EntityKind>, owner);
    QFETCH(std::optional<TransactionSubcategory>, subcategory);
    QFETCH(CategorizationSource, source);

    QTemporaryDir dir;
    const auto container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"cascade.store"_qs)));
    // Stored before the service is made and before the line is categorised, because the service
    // looks the kind up by this id.
    const std::optional<QUuid> entity = storedEntity(container->mainContext(), owner);
    // Stops the row when the entity could not be saved; otherwise a company row would run as if it
    // had no owner.
    QCOMPARE(entity.has_value(), owner.has_value());
    SmartCategorizationService service(container->mainContext());
    const CategorizationResult r = service.categorize(fetchedLine(), accountType, entity);
    verifyAnswer(r);
    // Rows that the model decides fill the subcategory column with an empty value just to complete
    // the row, so it is not compared for them.
    if (source != CategorizationSource::mlModel)
        QCOMPARE(r.subcategory, subcategory);
}

// The kind of the account's entity can be given instead of looked up: the same answer,
// with nothing stored.
void TestSmartCategorizationService::businessOwnerGivenWithoutTheStore()
{
    Fixture f;
    // Under the 0.7 at which the classifier is accepted, so each call ends either at the business
    // step or at the fallback, and the category shows which.
    f.classifier->confidence = 0.5f;
    const Transaction invoice = categorizerTransaction(u"-118", u"Webhost Pro BV"_qs, u"Overschrijving"_qs,
                                                       u"Factuur 2025-88"_qs);
    // Not stored on purpose: a business answer can then come only from the kind that is passed in.
    const QUuid unknown = QUuid::createUuid();
    QCOMPARE(f.service->categorize(invoice, AccountType::current, unknown, EntityKind::soleProprietorship).category,
             TransactionCategory::business);
    // The same id and line as before with another kind, so the kind given must decide, and no
    // earlier answer for this id may be reused.
    QCOMPARE(f.service->categorize(invoice, AccountType::current, unknown, EntityKind::household).category,
             TransactionCategory::other);
    QCOMPARE(f.service->categorize(invoice, AccountType::current, unknown, std::nullopt).category,
             TransactionCategory::other);
    // Looked up: an entity that is not stored is no business.
    QCOMPARE(f.service->categorize(invoice, AccountType::current, unknown).category, TransactionCategory::other);
    // Of the four calls only the first was answered by the account type step.
    QCOMPARE(f.service->accountTypeCount(), 1);
}

// The kind is looked up once per entity, and again after the store changed.
void TestSmartCategorizationService::anEntityBecomingACompany()
{
    Fixture f;
    f.classifier->confidence = 0.5f;
    ModelContext &context = f.container->mainContext();
    const QUuid id = QUuid::createUuid();
    // The pointer is kept so that the same stored object can be changed further down.
    auto entity = std::make_shared<FinancialEntity>(id, u"Jan"_qs, EntityKind::household, u"BE"_qs, u"EUR"_qs,
                                                    std::nullopt, u"blue"_qs, 0);
    context.insert(entity);
    QVERIFY(context.save());
    const Transaction invoice = categorizerTransaction(u"-118", u"Webhost Pro BV"_qs, u"Overschrijving"_qs,
                                                       u"Factuur 2025-88"_qs);
    // This first call makes the service look up the kind as household, so there is an outdated
    // value it could wrongly hold on to.
    QCOMPARE(f.service->categorize(invoice, AccountType::current, id).category, TransactionCategory::other);
    entity->setKind(EntityKind::soleProprietorship);
    // The line, the account and the id stay the same for the next call. Only this saved change
    // differs, so the new answer shows that the earlier kind was not reused.
    QVERIFY(context.save());
    QCOMPARE(f.service->categorize(invoice, AccountType::current, id).category, TransactionCategory::business);
}

void TestSmartCategorizationService::structuredCommunications_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("structured");
    // Between marks the check digits are not tested: 0901234567 leaves 1 when divided by 97, so a
    // valid number would end in 01 and not in 89. The marks and the twelve digits are enough.
    QTest::newRow("plus signs") << "+++090/1234/56789+++" << true;
    QTest::newRow("stars") << "***090/1234/56789***" << true;
    QTest::newRow("without slashes") << "+++090123456789+++" << true;
    QTest::newRow("blanks inside the marks") << "+++ 090/1234/56789 +++" << true;
    QTest::newRow("within a description") << "Overschrijving +++090/1234/56789+++ factuur" << true;
    // Without marks the number must prove itself. The first ten digits, 1010001012, leave 55 when
    // divided by 97, and 55 is what the last two say.
    QTest::newRow("bare, valid check") << "101000101255" << true;
    // One off in the last digit: 54 where the remainder is 55. This keeps an ordinary number of
    // twelve digits from passing as a communication.
    QTest::newRow("bare, wrong check") << "101000101254" << false;
    QTest::newRow("bare with slashes, valid check") << "101/0001/01255" << true;
    // The groups have 3, 4 and 4 digits, eleven in all, so even proper marks do not help.
    QTest::newRow("too few digits") << "+++090/1234/5678+++" << false;
    // Without closing marks the digits count as bare, and then their wrong check digits rule them
    // out. The same holds for the mixed marks in the next row.
    QTest::newRow("unclosed") << "+++090/1234/56789" << false;
    QTest::newRow("mixed marks") << "+++090/1234/56789***" << false;
    QTest::newRow("free text") << "Factuur 2025-0412" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSmartCategorizationService::structuredCommunications()
{
    QFETCH(QString, text);
    QFETCH(bool, structured);
    QCOMPARE(BusinessLines::hasStructuredCommunication(text), structured);
}

// The words a bank prints on every SEPA payment make no transfer: money in from someone
// who is not the user is income. On a savings account, money out whose text names a
// spending is that spending; money that names a transfer, or nothing but the bank's
// wording, stays savings. (A counterparty account of the user's is the import commit's.)
void TestSmartCategorizationService::bankWordingAndTheAccountsType_data()
{
    addLineColumns();
    // There is no column for sureness in this table, so the test compares category and source
    // itself.
    QTest::addColumn<std::optional<float>>("classifier");
    QTest::addColumn<TransactionCategory>("category");
    QTest::addColumn<CategorizationSource>("source");
    using C = TransactionCategory;
    using Src = CategorizationSource;
    const std::optional<float> noModel;
    const AccountType current = AccountType::current;
    const AccountType savings = AccountType::savings;
    // The bank's word for a payment must not make this a transfer. With no model it falls to the
    // late keyword step, which reads money in as salary.
    QTest::newRow("customer payment")
        << "4235" << "ATELIER VERBEKE" << "OVERSCHRIJVING KLANT ATELIER VERBEKE" << QString() << current << noModel
        << C::salary << Src::builtInRules;
    // The same payment with an invoice word on a business account becomes revenue, because the
    // account type step comes before the late keywords.
    QTest::newRow("customer payment of a business account")
        << "4235" << "ATELIER VERBEKE" << "OVERSCHRIJVING KLANT ATELIER VERBEKE" << "Factuur 2024-118"
        << AccountType::business << noModel << C::revenue << Src::accountType;
    QTest::newRow("salary")
        << "2850" << "NOVATECH NV" << "EUROPESE OVERSCHRIJVING VAN NOVATECH NV" << "LOON NOVEMBER" << current
        << noModel << C::salary << Src::builtInRules;
    QTest::newRow("bonus")
        << "1250" << "NOVATECH NV" << "EUROPESE OVERSCHRIJVING VAN NOVATECH NV" << "BONUS 2024" << current
        << noModel << C::salary << Src::builtInRules;
    QTest::newRow("virement")
        << "1500" << "DUBOIS CAMILLE" << "VIREMENT EUROPEEN DE DUBOIS CAMILLE" << QString() << current << noModel
        << C::salary << Src::builtInRules;
    // Money out has no late reading as income, so the same kind of wording ends undecided.
    QTest::newRow("Überweisung")
        << "-80" << "MÜLLER GMBH" << "SEPA-Überweisung an MÜLLER GMBH" << QString() << current << noModel
        << C::other << Src::fallback;
    QTest::newRow("transfer to one's own savings")
        << "500" << "PEETERS JAN" << "OVERSCHRIJVING VAN ZICHTREKENING" << QString() << savings << noModel
        << C::savings << Src::accountType;
    // The classifier would say entertainment at 0.99, but a text that names one's own account is
    // no spending, so the line stays savings.
    QTest::newRow("savings to one's own account")
        << "-200" << QString() << "OVERSCHRIJVING NAAR EIGEN REKENING" << QString() << savings
        << std::optional(0.99f) << C::savings << Src::accountType;
    // No model is needed when the keywords know the shop: a purchase paid from a savings account
    // is booked as that purchase.
    QTest::newRow("card payment from a savings account, the keywords know the shop")
        << "-23.45" << QString() << "Betaling Bancontact DIRK VAN DEN BROEK UTRECHT met debetkaart" << QString()
        << savings << noModel << C::groceries << Src::builtInRules;
    QTest::newRow("card payment from a savings account, the model knows the shop")
        << "-34.99" << QString() << "Betaling Bancontact HANS ANDERS UTRECHT met debetkaart" << QString() << savings
        << std::optional(0.9f) << C::entertainment << Src::mlModel;
    // Compare the row before, where a shop is named and 0.9 is enough. Here the text names nothing
    // bought, so even 0.99 does not move the line out of savings.
    QTest::newRow("bank wording alone from a savings account")
        << "-50" << QString() << "overschrijving" << QString() << savings << std::optional(0.99f) << C::savings
        << Src::accountType;
}

void TestSmartCategorizationService::bankWordingAndTheAccountsType()
{
    QFETCH(AccountType, accountType);
    QFETCH(std::optional<float>, classifier);
    QFETCH(TransactionCategory, category);
    QFETCH(CategorizationSource, source);
    Fixture f;
    f.classifier->confidence = classifier;
    // Only the business rows get a stored company as owner; the others are categorised without an
    // entity.
    const std::optional<QUuid> company =
        accountType == AccountType::business ? storedEntity(f.container->mainContext(), EntityKind::company) : std::nullopt;
    const CategorizationResult r = f.service->categorize(fetchedLine(), accountType, company);
    // verifyAnswer() cannot be used here, because it fetches the column "sure", which this table
    // does not add.
    QVERIFY2(r.category == category, qPrintable(answerText(r)));
    QVERIFY2(r.source == source, qPrintable(answerText(r)));
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The include below it
// is needed because the class with Q_OBJECT is declared in a .cpp file, and its generated code
// must be compiled along with it.
QTEST_GUILESS_MAIN(TestSmartCategorizationService)
#include "tst_SmartCategorizationService.moc"
