// The command-line intents: exact answers, exit codes, what they store, and a running
// window's context seeing their insert.
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "localization/MoneyText.h"
#include "localization/TextFormat.h"
#include "core/SettingsStore.h"
#include "model/BankAccountEntity.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/FinancialEntityStore.h"
#include "system/GetBalanceIntent.h"
#include "system/IntentCommandLine.h"
#include "system/ShortcutCategory.h"
#include "system/TillwiseShortcuts.h"
#include "FullDisk.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

// A child program starts many times slower under the sanitizers, more so on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int childWaitMs = 180000;
#else
// This is an upper bound and not a delay: waitForFinished returns as soon as the child ends, so a
// generous value costs time only when something hangs.
constexpr int childWaitMs = 30000;
#endif

// Runs a command inside the test process. The program's name is put in front because the command
// line expects a full argument list, with the first entry skipped as in main(). Being in-process,
// the command sees the fixed clock, the default locale and the TILLWISE_HOME the test has set; the
// tests that start a child process share only the environment.
IntentCommandLine::Outcome run(QStringList arguments)
{
    arguments.prepend(QStringLiteral("tillwise"));
    return IntentCommandLine::run(arguments);
}

// Reads the ledger back through a container of its own, so it returns what was saved and not what
// some open context holds in memory. The rows are turned into plain values before the container
// goes. A store that cannot be opened and a failed fetch both give an empty list, and opening
// creates the store where there is none yet.
QList<Transaction> stored()
{
    auto container = ModelContainerFactory::makeSharedContainer();
    if (!container)
        return {};
    auto rows = container.value()->mainContext().fetch(FetchDescriptor<TransactionEntity>());
    QList<Transaction> list;
    for (const auto &row : rows.valueOr({}))
        list.append(row->toTransaction());
    return list;
}

// Fills the ledger directly, without the commands, so a test can choose dates, goals and
// currencies that the command line has no options for. A QVERIFY that fails in here records the
// failure and leaves this helper, but the calling test goes on.
void store(const QList<Transaction> &transactions)
{
    auto container = ModelContainerFactory::makeSharedContainer();
    QVERIFY(container);
    ModelContext &context = container.value()->mainContext();
    for (const Transaction &t : transactions)
        context.insert(std::make_shared<TransactionEntity>(t));
    QVERIFY(context.save());
}

// Makes a euro transaction with the date used for the import time too. The amount is given as text
// so that it is parsed exactly, with no floating-point step; the result is dereferenced unchecked,
// so the text has to be a valid decimal.
Transaction made(const QDateTime &date, const char *amount, std::optional<TransactionCategory> category,
                 std::optional<QUuid> goal = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, QStringLiteral("x"), *Decimal::parse(QString::fromLatin1(amount)),
                       QStringLiteral("EUR"), std::nullopt, std::nullopt, category, std::nullopt, std::nullopt,
                       false, BankSource::manual, date, goal);
}

// The built program, or none (a test then skips).
std::optional<QString> builtProgram()
{
    // The path is taken from the build folder, so the tests run the program built along with them
    // and not one installed on the machine.
    const QString program = TestPaths::binaryDir() + QStringLiteral("/app/tillwise");
    return QFileInfo(program).isExecutable() ? std::optional(program) : std::nullopt;
}

// As a desktop shortcut starts it: no display at hand.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed as well, because a test run may itself be set to an offscreen platform; the child
    // would inherit that and could start a window unnoticed.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

// As a user of that language starts it.
QProcessEnvironment inLanguage(const QString &language)
{
    // Puts a language in place through the variables gettext and the C library look at. LC_ALL
    // outranks LC_MESSAGES, which outranks LANG, so both are removed: left over from the machine,
    // either could override the language asked for. "nl" gives LANGUAGE=nl and LANG=nl_BE.UTF-8.
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("LANGUAGE"), language);
    environment.insert(QStringLiteral("LANG"), language + QStringLiteral("_BE.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    return environment;
}

// A key's text in one language, from the table the program ships.
QString inTable(const QString &language, QStringView key, const QVariantList &arguments = {})
{
    // An unknown key gives an empty text instead of a failure here; the test that uses this helper
    // rejects empty expectations itself.
    return TextFormat::apply(L10nBundle::module().text(language, key).value_or(QString()), arguments);
}

// An unreadable or missing file gives an empty digest, so comparing before and after also works
// for a file that exists at neither moment.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A moment in the middle of a month, so that small differences in time zone do not move it into
// another one. It is given in a named zone, which the month calculation needs, as the clocks
// change between this date and the end of the month.
const QDateTime now(QDate(2026, 3, 14), QTime(12, 30), QTimeZone("Europe/Brussels"));

} // namespace

// Most tests call the command line in-process through run() and then read the ledger with
// stored(), so both the answer and its effect are checked. Where the process itself matters (its
// locale, the libraries it loads, its real exit code) the built program is started as a child, and
// the test is skipped if there is none. All of them work on the folder named by TILLWISE_HOME,
// which is emptied before every test.
class tst_IntentCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so every row starts with no store at all. The clock
    // is stopped at the same moment each time, which lets the dates of stored rows be compared
    // exactly.
    void init()
    {
        // An empty path is the working folder: never clear that.
        QVERIFY(!qEnvironmentVariable("TILLWISE_HOME").isEmpty());
        QDir(qEnvironmentVariable("TILLWISE_HOME")).removeRecursively();
        QDir().mkpath(qEnvironmentVariable("TILLWISE_HOME"));
        Clock::setFixed(now);
    }
    // Runs after failed rows too, so the stopped clock does not reach code that expects real time.
    void cleanup() { Clock::reset(); }

    // The accepted form is an optional minus, at least one digit, and optionally one point or
    // comma followed by one or two digits. Everything else is refused instead of being
    // interpreted.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount"); // empty: refused
        QTest::newRow("point") << "12.50" << "12.5";
        QTest::newRow("comma") << "12,50" << "12.5";
        QTest::newRow("negative") << "-12.5" << "-12.5";
        QTest::newRow("one decimal after a comma") << "7,5" << "7.5";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("zero") << "0" << "0";
        // Digits only, as the usage says: no currency text.
        QTest::newRow("euro sign") << "€ 12,50" << "";
        QTest::newRow("euro sign, no blank") << "€5" << "";
        QTest::newRow("leading blank") << " 5" << "";
        QTest::newRow("trailing blank") << "5 " << "";
        QTest::newRow("plus sign") << "+5" << "";
        QTest::newRow("two minus signs") << "--5" << "";
        QTest::newRow("grouped") << "1.234,50" << "";
        // Three digits after the separator could mean 1234 or 1.234, so the text is refused rather
        // than guessed at. The same rule turns away 12,505 and 0.125.
        QTest::newRow("grouped thousands") << "1.234" << "";
        QTest::newRow("separator without decimals") << "5." << "";
        QTest::newRow("decimals without digits before") << ",50" << "";
        QTest::newRow("minus alone") << "-" << "";
        // A digit according to Unicode, but not one of 0 to 9: a check that accepts every Unicode
        // digit would let it through.
        QTest::newRow("other digits") << QString::fromUtf8("\u0665") << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("nan") << "nan" << "";
        QTest::newRow("inf") << "inf" << "";
        QTest::newRow("exponent") << "1e3" << "";
        QTest::newRow("three digits after a comma") << "12,505" << "";
        QTest::newRow("three digits after a point") << "12.505" << "";
        QTest::newRow("three decimals") << "0.125" << "";
        QTest::newRow("letters") << "twelve" << "";
        // Well formed, but 45 digits long, so the refusal has to come from the number's range and
        // not from its spelling.
        QTest::newRow("beyond the range") << QString(45, u'9') << "";
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        const std::optional<Decimal> parsed = IntentCommandLine::parseAmount(text);
        // An empty expectation means refusal. Otherwise the numbers are compared, not the texts,
        // so 12,50 and 12.5 are the same amount.
        if (amount.isEmpty())
            QVERIFY(!parsed);
        else
            QCOMPARE(parsed, Decimal::parse(amount));
    }

    // Another program holds the write lock past the window's busy time-out, as the others
    // of a burst of commands on a loaded machine do: the command waits and stores its row.
    void aCommandWaitsForTheLockPastTheWindowsTimeOut()
    {
        (void)stored();  // the store and its tables
        sqlite3 *holder = nullptr;
        // Captured by reference, because the handle is filled in only by the open call below. If
        // that fails before giving a handle, closing null does nothing.
        const auto closing = qScopeGuard([&holder] { sqlite3_close(holder); });
        // Opened without the flag that creates a file, so the store must already exist; the call
        // of stored() above sees to that.
        QCOMPARE(sqlite3_open_v2(ModelContainerFactory::storeFilePath().toUtf8().constData(), &holder,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the first
        // write, and this connection writes nothing, so the command would not have to wait.
        QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The lock is released one second after the window's time-out has passed. A command that
        // waited no longer than the window does would give up within that second and report a
        // failure.
        std::thread release([holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ModelContainer::busyTimeoutMs + 1000));
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        });
        const auto outcome = run({"add-expense", "--amount", "3", "--description", "Waited"});
        // Joined before any check: a failing check returns from the test, and destroying a thread
        // that can still be joined ends the whole process.
        release.join();
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        QCOMPARE(stored().size(), 1);
    }

    void addExpenseAnswersAndStoresOneRow()
    {
        const auto outcome = run({"add-expense", "--amount", "12.50", "--description", "Lunch", "--category", "restaurants"});
        QCOMPARE(outcome.exitCode, 0);
        // The bytes are the euro sign and a no-break space in UTF-8. The literal is split before
        // "12" because a hexadecimal escape takes in every hex digit that follows, so \xA0 and 12
        // would run together.
        QCOMPARE(outcome.out, QByteArray("Added \xE2\x82\xAC\xC2\xA0" "12,50 expense for Lunch\n"));
        QVERIFY(outcome.err.isEmpty());
        const QList<Transaction> rows = stored();
        QCOMPARE(rows.size(), 1);
        const Transaction &t = rows.first();
        // The amount was typed as 12.50: the command supplies the minus, since expenses are stored
        // as negative amounts.
        QCOMPARE(t.amount(), *Decimal::parse(u"-12.5"));
        QCOMPARE(t.currency(), QStringLiteral("EUR"));
        QCOMPARE(t.categoryRawValue().value_or(QString()), QStringLiteral("restaurants"));
        QVERIFY(!t.subcategory());
        QVERIFY(!t.accountId());
        QVERIFY(!t.linkedGoalId());
        QVERIFY(!t.userCorrected());
        // Rows from the command line carry the unknown source, not manual, and are not marked as
        // corrected by the user.
        QCOMPARE(t.bankSource(), BankSource::unknown);
        QCOMPARE(t.date(), now);
        QCOMPARE(t.importedAt(), now);
        QCOMPARE(t.description(), QStringLiteral("Lunch"));
    }

    // The command decides the sign, not the amount typed: -12.5 as an expense stays -12.5 and does
    // not become a positive amount, and -100 as income is stored as 100. Both spellings of an
    // option are used, since a value starting with a dash must not be taken for another option.
    void theSignTypedIsDropped()
    {
        const auto expense = run({"add-expense", "--amount=-12.5", "--description", ""});
        QCOMPARE(expense.exitCode, 0);
        // An empty description is allowed. The answer then ends in a blank before the line break.
        QCOMPARE(expense.out, QByteArray("Added \xE2\x82\xAC\xC2\xA0" "12,50 expense for \n"));
        const auto income = run({"add-income", "--amount", "-100", "--description", "Freelance"});
        QCOMPARE(income.exitCode, 0);
        QCOMPARE(income.out, QByteArray("Added \xE2\x82\xAC\xC2\xA0" "100,00 income: Freelance\n"));
        QList<Transaction> rows = stored();
        QCOMPARE(rows.size(), 2);
        // The fetch asks for no order, so the rows are sorted by amount: -12.5 comes first, then
        // 100.
        std::sort(rows.begin(), rows.end(), [](const Transaction &a, const Transaction &b) { return a.amount() < b.amount(); });
        QCOMPARE(rows[0].amount(), *Decimal::parse(u"-12.5"));
        // Without --category an expense falls under "other", and income, which has no such option,
        // under "salary".
        QCOMPARE(rows[0].categoryRawValue().value_or(QString()), QStringLiteral("other"));
        QCOMPARE(rows[0].description(), QString());
        QCOMPARE(rows[1].amount(), Decimal(100));
        QCOMPARE(rows[1].categoryRawValue().value_or(QString()), QStringLiteral("salary"));
    }

    // Each row names the first line of the error, which has to point at the exact option or word
    // at fault. The rows cover bad values, options unknown to the command given, missing values or
    // options, and repeated ones.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString nanMessage = QStringLiteral("\"%1\" is not an amount. Write it with digits and at most two "
                                                  "decimals, such as 12.50 or 12,50.");
        // One refused text of each sort is enough here, as the parser's own rules are covered by
        // the amounts test. The empty amount matters most: it is a value that was given but is
        // wrong, not a missing one.
        for (const char *amount : {"nan", "inf", "1e3", "", "12,505"})
            QTest::addRow("amount '%s'", amount) << QStringList{"add-expense", "--amount", amount, "--description", "Lunch"}
                                  << nanMessage.arg(QString::fromLatin1(amount));
        // One cent above the limit. The limit itself is accepted, which theLimitItselfIsStored
        // checks, so together they fix the exact boundary.
        const QString tooLarge = QString::fromUtf8("\"%1\" is more than one transaction can be: at most €\u00A01.000.000.000,00.");
        for (const char *command : {"add-expense", "add-income"})
            QTest::addRow("%s above the limit", command)
                << QStringList{command, "--amount", "1000000000.01", "--description", "x"}
                << tooLarge.arg(u"1000000000.01"_qs);
        // --category is an option of add-expense but not of add-income, so options are checked for
        // each command and not against one common list.
        QTest::newRow("unknown option") << QStringList{"add-income", "--amount", "5", "--description", "x", "--category", "salary"}
                                        << "Unknown option: --category";
        QTest::newRow("missing value") << QStringList{"add-expense", "--description", "x", "--amount"}
                                       << "The option --amount needs a value.";
        QTest::newRow("missing option") << QStringList{"add-expense", "--amount", "5"}
                                        << "The option --description is required.";
        QTest::newRow("balance takes nothing") << QStringList{"balance", "--month", "3"} << "Unknown option: --month";
        QTest::newRow("repeated amount") << QStringList{"add-expense", "--amount", "5", "--amount", "500", "--description", "x"}
                                         << "The option --amount may be given only once.";
        // The repetition is found even when the two are written differently, once as
        // "--description x" and once as "--description=y".
        QTest::newRow("repeated with =") << QStringList{"add-income", "--amount=5", "--description", "x", "--description=y"}
                                         << "The option --description may be given only once.";
        QTest::newRow("repeated category") << QStringList{"add-expense", "--amount", "5", "--description", "x", "--category",
                                                          "cash", "--category", "pets"}
                                           << "The option --category may be given only once.";
        // Inside a command "--version" is no option of the program.
        QTest::newRow("version inside a command") << QStringList{"add-expense", "--amount", "7", "--version", "--description", "x"}
                                                  << "Unknown option: --version";
        QTest::newRow("misspelled command") << QStringList{"add-expens", "--amount", "7", "--description", "x"}
                                            << "Unknown command: add-expens";
        QTest::newRow("a word") << QStringList{"help"} << "Unknown command: help";
        // --version and --help stand alone: anything after them is reported instead of being
        // ignored.
        QTest::newRow("version with more") << QStringList{"--version", "--help"} << "Unknown option: --help";
        QTest::newRow("help with more") << QStringList{"--help", "add-expense"} << "Unknown option: add-expense";
    }
    // Common to all usage errors: exit code 2, nothing on standard output, the reason first and
    // the usage after it on standard error, and no row stored, even where the rest of the command
    // was valid.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const auto outcome = run(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.out.isEmpty());
        const QString err = QString::fromUtf8(outcome.err);
        QCOMPARE(err.section(u'\n', 0, 0), firstLine);
        QVERIFY(err.contains(QStringLiteral("Usage:\n  tillwise add-expense --amount AMOUNT")));
        QVERIFY(stored().isEmpty());
    }

    // A first argument that names a file, or reads as a file's name, is said to be what it
    // is rather than an unknown command; nothing is stored.
    void aFileThatCannotBeOpenedSaysWhy_data()
    {
        // The kind tells the test what to create for that row, since the temporary folder does not
        // exist yet while the data is listed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");  // empty: "Unknown command"
        QTest::newRow("a FIFO") << "fifo" << "cli_not_a_file";
        QTest::newRow("a link to /dev/zero") << "link" << "cli_not_a_file";
        QTest::newRow("a folder") << "folder" << "cli_not_a_file";
        QTest::newRow("a missing file") << "missing" << "cli_no_such_file";
        QTest::newRow("a missing file in a folder") << "missing in folder" << "cli_no_such_file";
        QTest::newRow("a mistyped command") << "word" << "";
    }
    void aFileThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QTemporaryDir dir;
        QString argument;
        if (kind == u"fifo") {
            argument = dir.filePath(QStringLiteral("fifo.sta"));
            // Opening a FIFO that has no writer blocks, and reading /dev/zero does not end, so the
            // command must recognise these by their type; trying to read them would hang the test.
            // The C call needs the name in the file system's encoding.
            QCOMPARE(::mkfifo(QFile::encodeName(argument).constData(), 0600), 0);
        } else if (kind == u"link") {
            argument = dir.filePath(QStringLiteral("zero.sta"));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), argument));
        } else if (kind == u"folder") {
            argument = dir.filePath(QStringLiteral("statements"));
            QVERIFY(QDir().mkdir(argument));
        } else if (kind == u"missing") {
            // A bare name with a suffix reads as a file, and so does the path in the next case,
            // which has a folder but no suffix. The last case, "balanse", has neither and is
            // reported as an unknown command.
            argument = QStringLiteral("missing.csv");
        } else if (kind == u"missing in folder") {
            argument = dir.filePath(QStringLiteral("statements/march"));
        } else {
            argument = QStringLiteral("balanse");
        }
        const auto outcome = run({argument});
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.out.isEmpty());
        const QString first = QString::fromUtf8(outcome.err).section(u'\n', 0, 0);
        // The expected text comes from the same table as the message, so this checks which message
        // is chosen and that the argument appears in it, not its wording.
        QCOMPARE(first, key.isEmpty() ? L10n::format(u"cli_unknown_command", {argument})
                                      : L10n::format(key, {argument}));
        QVERIFY(stored().isEmpty());
    }

    void versionAndHelpOnTheirOwn()
    {
        const auto version = run({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("Tillwise " TILLWISE_VERSION "\n"));
        QVERIFY(version.err.isEmpty());
        const auto help = run({"--help"});
        QCOMPARE(help.exitCode, 0);
        // Only the start and the end are compared, which leaves the lines between free to change
        // while showing that the text is printed whole.
        QVERIFY(help.out.startsWith("Usage:\n  tillwise add-expense --amount AMOUNT"));
        QVERIFY(help.out.endsWith("  tillwise --version\n  tillwise --help\n"));
        QVERIFY(help.err.isEmpty());
        // After --description, "--version" is the description.
        const auto described = run({"add-expense", "--amount", "7", "--description", "--version"});
        // The word after --description is taken as its value without a look at its spelling, so
        // this stores a row and does not print the version.
        QCOMPARE(described.exitCode, 0);
        QCOMPARE(described.out, QByteArray("Added \xE2\x82\xAC\xC2\xA0" "7,00 expense for --version\n"));
        QCOMPARE(stored().size(), 1);
        QCOMPARE(stored().first().description(), QStringLiteral("--version"));
    }

    // Two starts open the window: one without arguments, and one whose first argument begins with
    // a dash and is neither --version nor --help. A plain word does not, unless it names an
    // existing file, which filesToOpen covers.
    void whatOpensTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("window");
        QTest::newRow("nothing") << QStringList{} << true;
        QTest::newRow("demo") << QStringList{"-ScreenshotDemo"} << true;
        QTest::newRow("a setting") << QStringList{"-analytics.enabled", "false"} << true;
        QTest::newRow("Qt's own") << QStringList{"-platform", "offscreen"} << true;
        QTest::newRow("Qt's own, two dashes") << QStringList{"--platform", "offscreen"} << true;
        QTest::newRow("command") << QStringList{"balance"} << false;
        QTest::newRow("version") << QStringList{"--version"} << false;
        QTest::newRow("help") << QStringList{"--help"} << false;
        // The first argument alone decides: once it is an option of the window, a later --version
        // no longer turns the start into a command.
        QTest::newRow("version after a window option") << QStringList{"-ScreenshotDemo", "--version"} << true;
        QTest::newRow("misspelled command") << QStringList{"add-expens"} << false;
        QTest::newRow("a file") << QStringList{"statement.csv"} << false;
        // A dash with nothing after it names no option, and an empty argument names nothing, so
        // both are left to the command line to refuse.
        QTest::newRow("a lone dash") << QStringList{"-"} << false;
        QTest::newRow("empty") << QStringList{""} << false;
    }
    void whatOpensTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, window);
        // Both functions under test expect the program's name in front, as main() receives it.
        arguments.prepend(QStringLiteral("tillwise"));
        QCOMPARE(IntentCommandLine::opensWindow(arguments), window);
    }

    // "tillwise FILE...": a first argument that names an existing file opens the window
    // on every argument as a file, each made absolute against the folder it was started in.
    void filesToOpen_data()
    {
        // The rows separate three conditions: the first argument must be an existing file and not
        // a folder, it must not be the name of a command, and the list ends at the first argument
        // that starts with a dash.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");  // relative to the folder
        QTest::newRow("one file") << QStringList{"a.cod"} << QStringList{"a.cod"};
        QTest::newRow("files, in order") << QStringList{"b.sta", "a.cod"} << QStringList{"b.sta", "a.cod"};
        // Only the first file has to exist for the window to open. A later one that is missing
        // stays in the list, so that it can be reported there instead of being dropped silently.
        QTest::newRow("a later one missing: the sheet says so") << QStringList{"a.cod", "gone.sta"}
                                                                << QStringList{"a.cod", "gone.sta"};
        // "x.png" is the value of a window option, so everything from that option on is left out,
        // not just the words with a dash.
        QTest::newRow("window options after the files") << QStringList{"a.cod", "b.sta", "-ScreenshotGrab", "x.png"}
                                                        << QStringList{"a.cod", "b.sta"};
        QTest::newRow("in a subfolder") << QStringList{"sub/c.ofx"} << QStringList{"sub/c.ofx"};
        QTest::newRow("missing") << QStringList{"gone.sta"} << QStringList{};
        QTest::newRow("a folder") << QStringList{"sub"} << QStringList{};
        // A file called "balance" does exist in the test folder; the command still wins, so a
        // stray file cannot take a command away from the user.
        QTest::newRow("a file named as a command") << QStringList{"balance"} << QStringList{};
        QTest::newRow("a window option first") << QStringList{"-ScreenshotDemo", "a.cod"} << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void filesToOpen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The folder has to be there before the loop below, which also creates a file inside it.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        for (const char *name : {"a.cod", "b.sta", "balance", "sub/c.ofx"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        // The working folder belongs to the whole process. Both calls are made while it is
        // changed, and it is set back before the first comparison, because a failing one would
        // leave the test with the wrong folder for those that follow.
        QDir::setCurrent(folder.path());
        arguments.prepend(QStringLiteral("tillwise"));
        const QStringList opened = IntentCommandLine::filesToOpen(arguments);
        const bool window = IntentCommandLine::opensWindow(arguments);
        QDir::setCurrent(before);
        QStringList expected;
        // The answers are absolute paths, so "sub/c.ofx" is expected as the test folder's path
        // followed by sub/c.ofx.
        for (const QString &file : files)
            expected.append(QDir(folder.path()).filePath(file));
        QCOMPARE(opened, expected);
        if (!files.isEmpty())
            QVERIFY(window);
        // Any other word stays the usage error it was.
        if (arguments.size() > 1 && !arguments[1].startsWith(u'-') && files.isEmpty())
            QVERIFY(!window);
    }

    // Started with a lax umask, the commands still keep the ledger to its owner.
    void theLedgerIsPrivate()
    {
        // With 022 new files are normally readable by everyone, so the restriction checked below
        // has to come from the program and not from the environment it was started in. The mask is
        // process-wide and is put back right after the command.
        const mode_t before = ::umask(022);
        const auto outcome = run({"add-expense", "--amount", "1", "--description", "x"});
        ::umask(before);
        QCOMPARE(outcome.exitCode, 0);
        const QString path = ModelContainerFactory::storeFilePath();
        QVERIFY(QFileInfo::exists(path));
        // The permissions are masked with the bits that must be off and compared with none, so the
        // owner's own bits may be anything.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        const QFileInfo folder(QFileInfo(path).absolutePath());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void anUnknownCategoryListsTheThirtyFour()
    {
        const auto outcome = run({"add-expense", "--amount", "5", "--description", "x", "--category", "business"});
        QCOMPARE(outcome.exitCode, 2);
        QStringList raws;
        // The expected list is built from the categories themselves, in their own order, so the
        // message has to name each of them in that same order.
        for (ShortcutCategory c : ShortcutCategories::allCases())
            raws.append(ShortcutCategories::rawValue(c));
        QCOMPARE(raws.size(), 34);
        // These two words are deliberately not offered, and the command above shows that typing
        // one is refused like any unknown word.
        QVERIFY(!raws.contains(QStringLiteral("business")) && !raws.contains(QStringLiteral("revenue")));
        QCOMPARE(QString::fromUtf8(outcome.err).section(u'\n', 0, 0),
                 QStringLiteral("\"business\" is not a category. Use one of: ") + raws.join(QStringLiteral(", ")));
    }

    void theLimitItselfIsStored()
    {
        // Exactly one thousand million, the highest amount accepted; a cent more is a usage error.
        const auto outcome = run({"add-income", "--amount", "1000000000", "--description", "x"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(stored().first().amount(), Decimal(qint64(1'000'000'000)));
    }

    // The answer echoes the description as stored: a long one cut at the ledger's limit, a
    // control character left out.
    void theAnswerEchoesTheDescriptionStored_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("description");
        QTest::newRow("expense of 100,000 characters") << "add-expense" << QString(100000, u'a');
        QTest::newRow("income of 100,000 characters") << "add-income" << QString(100000, u'b');
        QTest::newRow("a tab inside") << "add-expense" << QStringLiteral("Lunch\twith Ann");
    }
    void theAnswerEchoesTheDescriptionStored()
    {
        QFETCH(QString, command);
        QFETCH(QString, description);
        const auto outcome = run({command, "--amount", "5", "--description", description});
        QCOMPARE(outcome.exitCode, 0);
        const QList<Transaction> rows = stored();
        QCOMPARE(rows.size(), 1);
        const QString kept = rows.first().description();
        // The ledger's limit for a description, so of the 100,000 characters typed at most 1000
        // are left.
        QVERIFY(kept.size() <= 1000);
        const QString amount = MoneyText::euroFormatted(Decimal(5));
        // The expected answer is made from the row as stored, so the two must agree whatever was
        // cut or left out. Printing the description as typed would fail here.
        QCOMPARE(QString::fromUtf8(outcome.out),
                 (command == u"add-expense" ? L10n::cli_added_expense(amount, kept) : L10n::cli_added_income(amount, kept))
                     + u'\n');
    }

    // Two mappings have to hold for every category: the word typed is also the one written to the
    // ledger, and reading that word back gives the same category. A category with a differing raw
    // value would be stored under a name the user did not choose.
    void everyShortcutCategoryStoresItsOwnRawValue()
    {
        for (ShortcutCategory c : ShortcutCategories::allCases()) {
            QCOMPARE(ShortcutCategories::rawValue(c), rawValue(ShortcutCategories::transactionCategory(c)));
            QCOMPARE(ShortcutCategories::fromRawValue(ShortcutCategories::rawValue(c)), c);
        }
        QCOMPARE(ShortcutCategories::displayName(ShortcutCategory::bankFees), QStringLiteral("Bank & Financial"));
        // The words are matched with regard to case, so "Groceries" is not accepted for
        // "groceries".
        QVERIFY(!ShortcutCategories::fromRawValue(u"Groceries"));
        const auto outcome = run({"add-expense", "--amount", "1", "--description", "x", "--category", "side_income"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(stored().first().categoryRawValue().value_or(QString()), QStringLiteral("side_income"));
    }

    // The system locale is read once per process: each language runs the program itself.
    void errorsInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        // The quotation marks belong to the language as well, in French with a no-break space
        // inside them, so a translated sentence around English quotes would fail.
        QTest::newRow("nl") << "nl" << "\"inf\" is geen bedrag.";
        QTest::newRow("fr") << "fr" << "«\u00A0inf\u00A0» n’est pas un montant.";
        QTest::newRow("de") << "de" << "„inf“ ist kein Betrag.";
    }
    void errorsInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, start);
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        QProcess child;
        child.setProcessEnvironment(inLanguage(language));
        // The amount is refused while the arguments are read, so this needs no store and shows the
        // language of the message alone.
        child.start(*program, {"add-expense", "--amount", "inf", "--description", "x"});
        QVERIFY(child.waitForFinished(childWaitMs));
        QCOMPARE(child.exitCode(), 2);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // The child's whole error output is shown on failure, since a locale problem is hard to
        // recognise from a bare mismatch.
        QVERIFY2(err.startsWith(start), qPrintable(err));
        QVERIFY(child.readAllStandardOutput().isEmpty());
    }

    // Every line the program prints, answers as much as failures, is the language's.
    void everyLineInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // the start of standard output, or of standard error on a failure
        // A file where the data folder should be: the store's own failure.
        const QString home = qEnvironmentVariable("TILLWISE_HOME");
        // A real failure is provoked once to learn its key and the store path it reports. The test
        // later puts a file at the same path, so the text with the path in it matches what the
        // child prints. TILLWISE_HOME is put back before anything is checked.
        QFile file(home + QStringLiteral("/not-a-folder"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("TILLWISE_HOME", file.fileName().toUtf8());
        const auto blocked = ModelContainerFactory::makeSharedContainer();
        qputenv("TILLWISE_HOME", home.toUtf8());
        file.remove();
        QVERIFY(!blocked);
        // The amounts are formatted once, here, and used for all four languages: the wording
        // changes with the language but the euro amount does not.
        const QString seven = MoneyText::euroFormatted(Decimal(7));
        const QString hundred = MoneyText::euroFormatted(Decimal(100));
        const QString zero = MoneyText::euroFormatted(Decimal(0));
        for (const QString language : {"en", "nl", "fr", "de"}) {
            // Adds one row, named after the language and the command, so that a failure shows
            // which translation is concerned.
            const auto row = [&](const char *name, const QStringList &arguments, int exitCode, const QStringList &lines) {
                QTest::addRow("%s, %s", qPrintable(language), name) << language << arguments << exitCode << lines;
            };
            const auto text = [&](QStringView key, const QVariantList &arguments = {}) {
                return inTable(language, key, arguments);
            };
            row("expense", {"add-expense", "--amount", "7", "--description", "Lunch"}, 0,
                {text(u"cli_added_expense", {seven, "Lunch"})});
            row("income", {"add-income", "--amount", "100", "--description", "Freelance"}, 0,
                {text(u"cli_added_income", {hundred, "Freelance"})});
            row("balance", {"balance"}, 0, {text(u"cli_balance_saved", {zero, zero, zero})});
            // A listing is made of several texts: the label with its command, then the phrases
            // indented by two blanks. Just the first phrase is compared, as the lines after it
            // depend on the same text.
            row("shortcuts", {"shortcuts"}, 0,
                {text(u"label_value", {text(u"cli_shortcut_add_expense"), text(u"cli_shortcut_add_expense_command")}),
                 "  " + text(u"cli_shortcut_add_expense_phrases", {"Tillwise"}).section(u'\n', 0, 0)});
            row("help", {"--help"}, 0, text(u"cli_usage").split(u'\n'));
            row("usage error", {"add-expense", "--amount", "7"}, 2,
                QStringList{text(u"cli_missing_option", {"--description"})} + text(u"cli_usage").split(u'\n'));
            // The store's message can span several lines, so it is split like the output and
            // compared line by line.
            row("store failure", {"add-expense", "--amount", "7", "--description", "x"}, 1,
                text(blocked.error().key(), {blocked.error().storePath()}).split(u'\n'));
        }
    }
    void everyLineInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        QProcessEnvironment environment = inLanguage(language);
        // Exit code 1 belongs to the store-failure rows alone. For those a plain file is put where
        // the data folder should be, and just the child is pointed at it; the test's own
        // environment stays as it was.
        if (exitCode == 1) {
            const QString blocked = qEnvironmentVariable("TILLWISE_HOME") + QStringLiteral("/not-a-folder");
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            environment.insert(QStringLiteral("TILLWISE_HOME"), blocked);
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(*program, arguments);
        QVERIFY(child.waitForFinished(childWaitMs));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(child.exitCode() == exitCode, qPrintable(err));
        // Successful answers go to standard output and failures to standard error; the other
        // stream has to stay empty.
        const QStringList printed = (exitCode == 0 ? out : err).split(u'\n');
        QVERIFY((exitCode == 0 ? err : out).isEmpty());
        // The output ends in a line break, so splitting it leaves one empty entry more than there
        // are lines. The check also keeps the index below within range.
        QVERIFY(printed.size() > lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Guards the expectation itself: a key missing from the table would give an empty text
            // or the bare key, and if the program printed the same, the comparison would pass
            // although nothing was translated.
            QVERIFY2(!lines[i].isEmpty() && !lines[i].startsWith(u"cli_"), qPrintable(lines[i]));
            QCOMPARE(printed[i], lines[i]);
        }
    }

    void aStoreThatCannotBeOpenedExitsWithOne()
    {
        const QString home = qEnvironmentVariable("TILLWISE_HOME");
        const QString blocked = home + QStringLiteral("/not-a-folder");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Both commands run while the variable points at the file, and it is restored before the
        // first check, so a failure here does not leave later tests without a store.
        qputenv("TILLWISE_HOME", blocked.toUtf8());
        const auto outcome = run({"add-expense", "--amount", "5", "--description", "x"});
        const auto balance = run({"balance"});
        qputenv("TILLWISE_HOME", home.toUtf8());
        // 1 stands for a store that failed, as distinct from 2 for a wrong command line, so a
        // script can tell the two apart.
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.out.isEmpty());
        // Said as what it is: a file where the folder should be, not a read-only folder.
        QCOMPARE(QString::fromUtf8(outcome.err), L10n::store_error_not_a_folder(blocked) + u'\n');
        QCOMPARE(balance.exitCode, 1);
        // Reading the balance needs the store just as storing does, and it must explain the
        // failure in the same words.
        QCOMPARE(balance.err, outcome.err);
    }

    // With the ledger's disk full the balance is still read, and a new expense is refused
    // for want of room, said so (not blamed on another program); with room again it is
    // stored.
    void aFullDiskIsReadAndNamed()
    {
        const QString home = qEnvironmentVariable("TILLWISE_HOME");
        // Declared before the guard below, so on leaving the test the variable is restored first
        // and the disk goes after it.
        FullDisk disk;
        if (!disk.isValid())
            QSKIP("no file system can be mounted here");
        qputenv("TILLWISE_HOME", disk.path().toUtf8());
        // A guard and not a plain call at the end, since any failing check returns early and the
        // next test would then look for its store on a disk that is gone.
        const auto restore = qScopeGuard([&home] { qputenv("TILLWISE_HOME", home.toUtf8()); });
        // One row is stored while there is still room: it creates the store, and it gives the
        // balance something to show once the disk is full.
        QCOMPARE(run({"add-expense", "--amount", "5", "--description", "bread"}).exitCode, 0);
        const QString path = ModelContainerFactory::storeFilePath();
        disk.fill();
        const auto balance = run({"balance"});
        QCOMPARE(balance.exitCode, 0);
        // The amount of the first expense proves that the ledger was really read; an answer with
        // only zeros would also exit with 0.
        QVERIFY2(balance.out.contains("5,00"), balance.out.constData());
        const auto expense = run({"add-expense", "--amount", "7", "--description", "milk"});
        QCOMPARE(expense.exitCode, 1);
        QVERIFY2(QString::fromUtf8(expense.err).startsWith(L10n::store_error_disk_full(path)), expense.err.constData());
        disk.free();
        // The same expense is tried again, so the count of two below is bread and milk: the
        // refused attempt left no row behind.
        QCOMPARE(run({"add-expense", "--amount", "7", "--description", "milk"}).exitCode, 0);
        QCOMPARE(stored().size(), 2);
    }

    // The command's failures speak of the command, never of a window shown read-only or to
    // be quit.
    void storeFailuresSpeakOfTheCommand_data()
    {
        QTest::addColumn<StoreError::Cause>("cause");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        const QString path = QStringLiteral("/home/ann/.local/share/Tillwise/tillwise.store");
        for (const char *language : {"en_GB", "nl_BE", "fr_BE", "de_BE"}) {
            // The texts are looked up in the default locale at the moment of the call, so it is
            // changed before each language's rows are made and set back after the loop.
            QLocale::setDefault(QLocale(QString::fromLatin1(language)));
            QTest::addRow("read-only, %s", language) << StoreError::Cause::readOnly << L10n::cli_store_error_read_only(path) << language;
            QTest::addRow("damaged, %s", language) << StoreError::Cause::damaged << L10n::cli_store_error_damaged(path) << language;
            QTest::addRow("newer version, %s", language) << StoreError::Cause::newerVersion << L10n::cli_store_error_newer_version(path) << language;
            QTest::addRow("other, %s", language) << StoreError::Cause::other << L10n::cli_store_error_other(path) << language;
        }
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    }
    void storeFailuresSpeakOfTheCommand()
    {
        QFETCH(StoreError::Cause, cause);
        QFETCH(QString, text);
        QFETCH(QString, language);
        QLocale::setDefault(QLocale(language));
        const StoreError error(StoreError::Kind::saveFailed, cause, QStringLiteral("disk I/O error"),
                               QStringLiteral("/home/ann/.local/share/Tillwise/tillwise.store"));
        // The command's text, the details and the window's text are all made while the language is
        // set; the locale is then put back before the first check, so that a failing row does not
        // change the language of later tests.
        const QString printed = IntentCommandLine::failureText(error);
        const QString details = L10n::store_error_details(QStringLiteral("disk I/O error"));
        const QString windowText = error.localizedDescription();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        QCOMPARE(printed, text + u'\n' + details);
        // The window has its own wording for the same error, so the command must not simply print
        // that. The phrases below are English; for the other languages this comparison carries the
        // check.
        QVERIFY(printed != windowText);
        for (const char *window : {"shown read-only", "Quit Tillwise", "quit Tillwise"})
            QVERIFY2(!printed.contains(QLatin1String(window)), qPrintable(printed));
    }

    // No transactions means zero income and zero expenses, and a difference of zero is worded as
    // saved, not as overspent.
    void anEmptyMonthSavedNothing()
    {
        const auto outcome = run({"balance"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QByteArray("This month: \xE2\x82\xAC\xC2\xA0" "0,00 income, \xE2\x82\xAC\xC2\xA0"
                                         "0,00 expenses. You've saved \xE2\x82\xAC\xC2\xA0" "0,00.\n"));
    }

    // In the machine's own zone, whichever it is: the month is cut there.
    void balanceCountsTheMonthOnly()
    {
        const QTimeZone zone = CalendarDates::current();
        // The clock is set again in the machine's zone, because the command cuts the month there:
        // the Brussels time from init could fall close to another boundary elsewhere.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(12, 30), zone));
        const QDateTime now = Clock::now();
        // The first moment of March, which still belongs to the month. The row one second earlier
        // belongs to February, and the one at midnight on 1 April is already outside.
        const QDateTime first(QDate(2026, 3, 1), QTime(0, 0), zone);
        // What remains after all exclusions: 1000 of income, and 1100 + 150 = 1250 of expenses. A
        // missing category does not keep an expense out, but refunds, transfers, savings and money
        // linked to a goal do not count on either side.
        store({
            made(first, "1000", TransactionCategory::salary),
            made(first.addSecs(-1), "5000", TransactionCategory::salary),                  // February
            made(QDateTime(QDate(2026, 4, 1), QTime(0, 0), zone), "-900", std::nullopt),   // April
            made(now, "-1100", TransactionCategory::groceries),
            made(now, "-150", std::nullopt),                                               // uncategorised expense
            made(now, "-40", TransactionCategory::refunds),                                // not an expense
            made(now, "-300", TransactionCategory::transfers),
            made(now, "200", TransactionCategory::savings),
            made(now, "-75", TransactionCategory::groceries, QUuid::createUuid()),         // goal money
        });
        const auto outcome = run({"balance"});
        QCOMPARE(outcome.exitCode, 0);
        // 1000 - 1250 = -250: the shortfall is told by the sentence, and the amount in it is
        // written without a minus.
        QCOMPARE(QString::fromUtf8(outcome.out),
                 QStringLiteral("This month: €\u00A01.000,00 income, €\u00A01.250,00 expenses. "
                                "You've spent more than earned €\u00A0250,00.\n"));
    }

    // With a household and a company, the balance is the household's, the environment the
    // window opens on, as the window counts it (its accounts' rows and the rows without
    // account), named in the sentence in the user's language.
    void balanceCountsTheDefaultEnvironment_data()
    {
        QTest::addColumn<QString>("language");
        // Whether the household is stored as the default. It also decides if the row without an
        // account counts, and so which of two sets of figures is expected.
        QTest::addColumn<bool>("homeIsDefault");
        QTest::newRow("English") << "en_GB" << true;
        QTest::newRow("Dutch") << "nl_BE" << true;
        QTest::newRow("French") << "fr_BE" << true;
        // No default kept: the first of the list, without the rows that have no account.
        QTest::newRow("no default") << "en_GB" << false;
    }
    void balanceCountsTheDefaultEnvironment()
    {
        QFETCH(QString, language);
        QFETCH(bool, homeIsDefault);
        const QUuid home = QUuid::createUuid();
        const QUuid company = QUuid::createUuid();
        const QUuid homeAccount = QUuid::createUuid();
        const QUuid companyAccount = QUuid::createUuid();
        {
            // The block closes this container before the command runs, so the command reads what
            // was saved and shares nothing with the set-up.
            auto container = ModelContainerFactory::makeSharedContainer();
            QVERIFY(container);
            ModelContext &context = container.value()->mainContext();
            context.insert(std::make_shared<FinancialEntity>(home, QStringLiteral("Home"), EntityKind::household,
                                                             QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                             QStringLiteral("blue"), 0));
            context.insert(std::make_shared<FinancialEntity>(company, QStringLiteral("Studio BV"), EntityKind::company,
                                                             QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                             QStringLiteral("green"), 1));
            // Each account is tied to its entity by id; a transaction reaches its household or
            // company only through its account.
            for (const auto &[account, entity] : {std::pair(homeAccount, home), std::pair(companyAccount, company)})
                context.insert(std::make_shared<BankAccountEntity>(
                    account, QStringLiteral("Current"), QStringLiteral("manual"), std::nullopt, std::nullopt,
                    std::nullopt, QStringLiteral("building.columns"), QStringLiteral("#4078D9"), false, Decimal(0),
                    std::nullopt, entity, now));
            // Unlike made() above, this takes an account, and leaves it empty for the row that
            // belongs to neither.
            const auto row = [](const char *amount, TransactionCategory category, std::optional<QUuid> account) {
                return Transaction(QUuid::createUuid(), now, QStringLiteral("x"),
                                   *Decimal::parse(QString::fromLatin1(amount)), QStringLiteral("EUR"), std::nullopt,
                                   std::nullopt, category, std::nullopt, std::nullopt, false, BankSource::manual, now,
                                   std::nullopt, account);
            };
            // With Home as the default the expenses are 400 + 23.10 = 423.10, which leaves 576.90
            // of the 1000. Without a default the row that has no account is left out, so 400 and
            // 600. The company's 990.66 may appear in neither case.
            for (const Transaction &t : {row("1000", TransactionCategory::salary, homeAccount),
                                         row("-400", TransactionCategory::groceries, homeAccount),
                                         row("-23.10", TransactionCategory::groceries, std::nullopt),
                                         row("-990.66", TransactionCategory::groceries, companyAccount)})
                context.insert(std::make_shared<TransactionEntity>(t));
            QVERIFY(context.save());
            FinancialEntityStore entities(context, SettingsStore::standard());
            QVERIFY(entities.setDefaultEntityId(homeIsDefault ? std::optional<QUuid>(home) : std::nullopt));
        }
        QLocale::setDefault(QLocale(language));
        const auto outcome = run({"balance"});
        const QString expenses = MoneyText::euroFormatted(*Decimal::parse(QString::fromLatin1(homeIsDefault ? "423.10" : "400")));
        const QString saved = MoneyText::euroFormatted(*Decimal::parse(QString::fromLatin1(homeIsDefault ? "576.90" : "600")));
        // Made before the locale is set back, so the sentence is in the same language as the
        // answer.
        const QString expected = L10n::cli_balance_environment_saved(
            QStringLiteral("Home"), MoneyText::euroFormatted(Decimal(1000)), expenses, saved);
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        {
            // The default is kept in the standard settings and names an entity of this test's
            // store. It is cleared before the checks, so that no later test finds a default
            // pointing at something its own store does not hold.
            auto container = ModelContainerFactory::makeSharedContainer();
            QVERIFY(container);
            QVERIFY(FinancialEntityStore(container.value()->mainContext(), SettingsStore::standard())
                        .setDefaultEntityId(std::nullopt));
        }
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(QString::fromUtf8(outcome.out), expected + u'\n');
    }

    // The balance is written in euros: a dollar row is not added as as many euros.
    void aRowInAnotherCurrencyIsLeftOutOfTheBalance()
    {
        Transaction dollars(QUuid::createUuid(), now, QStringLiteral("US client"), Decimal(700), QStringLiteral("USD"),
                            std::nullopt, std::nullopt, TransactionCategory::salary, std::nullopt, std::nullopt, false,
                            BankSource::manual, now);
        store({made(now, "1000", TransactionCategory::salary), dollars});
        const auto outcome = run({"balance"});
        QCOMPARE(outcome.exitCode, 0);
        // Adding the 700 dollars as euros would give 1.700,00 here.
        QVERIFY(QString::fromUtf8(outcome.out).startsWith(QStringLiteral("This month: €\u00A01.000,00 income")));
    }

    void balanceFigures()
    {
        // Equal income and expenses, 2000 each, are the boundary between the two sentences: a
        // difference of zero counts as saved.
        GetBalanceIntent::Figures even{Decimal(2000), Decimal(2000)};
        QVERIFY(GetBalanceIntent::dialog(even).endsWith(QStringLiteral("You've saved €\u00A00,00.")));
        // The end is the first moment of the next month, so it is to be used as an excluded bound.
        // Summer time starts in between, on 29 March, which makes this month 743 hours long:
        // adding 31 times 24 hours to the start would end an hour late, at 01:00 on 1 April.
        const auto [from, to] = GetBalanceIntent::monthBounds(now, QTimeZone("Europe/Brussels"));
        QCOMPARE(from, QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("Europe/Brussels")));
        QCOMPARE(to, QDateTime(QDate(2026, 4, 1), QTime(0, 0), QTimeZone("Europe/Brussels")));
    }

    void balanceWritesNothing()
    {
        store({made(now, "-10", TransactionCategory::groceries)});
        const QString path = ModelContainerFactory::storeFilePath();
        // The window stays open during the command for a second reason as well: when the last
        // connection to a store closes, SQLite moves the write-ahead log into the main file and
        // deletes it, which would change both digests although nothing new was written.
        auto window = ModelContainerFactory::makeSharedContainer();
        QVERIFY(window);
        ModelContext &context = window.value()->mainContext();
        // Brings the context up to date with the row stored above, so that the later call reports
        // only what happened after this point.
        context.checkForRemoteChanges();
        const QByteArray before = fileDigest(path);
        const QByteArray walBefore = fileDigest(path + QStringLiteral("-wal"));
        const auto outcome = run({"balance"});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!context.checkForRemoteChanges());
        QCOMPARE(fileDigest(path), before);
        // Recent changes are in the write-ahead log before they reach the main file, so comparing
        // the main file alone would miss a write.
        QCOMPARE(fileDigest(path + QStringLiteral("-wal")), walBefore);
    }

    void shortcutsListing()
    {
        const auto outcome = run({"shortcuts"});
        QCOMPARE(outcome.exitCode, 0);
        // The complete text is compared, including the indentation, because users copy these
        // commands from it.
        QCOMPARE(QString::fromUtf8(outcome.out),
                 QStringLiteral("Add Expense: tillwise add-expense --amount AMOUNT --description TEXT [--category CATEGORY]\n"
                                "  Add expense in Tillwise\n  Log expense in Tillwise\n  Add spending in Tillwise\n"
                                "  Record expense in Tillwise\n"
                                "Add Income: tillwise add-income --amount AMOUNT --description TEXT\n"
                                "  Add income in Tillwise\n  Log income in Tillwise\n  Record income in Tillwise\n"
                                "  Add salary in Tillwise\n"
                                "Get Balance: tillwise balance\n"
                                "  Get balance from Tillwise\n  Check balance in Tillwise\n"
                                "  How much did I spend in Tillwise\n  Monthly summary from Tillwise\n"));
        int phrases = 0;
        for (const auto &shortcut : TillwiseShortcuts::appShortcuts())
            for (const QString &phrase : shortcut.phrases) {
                QVERIFY(phrase.endsWith(QStringLiteral(" Tillwise")));
                ++phrases;
            }
        // Four phrases for each of the three shortcuts; the count keeps the loop from passing on
        // an empty list.
        QCOMPARE(phrases, 12);
    }

    // The program itself, as a desktop shortcut runs it, while a window's context is open.
    void aRunningWindowSeesTheProgramsInsert()
    {
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        auto window = ModelContainerFactory::makeSharedContainer();
        QVERIFY(window);
        ModelContext &context = window.value()->mainContext();
        // A failed fetch gives -1, so it cannot be mistaken for the empty ledger expected here.
        QCOMPARE(context.fetchCount(FetchDescriptor<TransactionEntity>()).valueOr(-1), 0);
        // Sets the starting point: changes made while the store was created are already taken note
        // of, and the spy attached next counts only the child's.
        context.checkForRemoteChanges();
        QSignalSpy outside(&context, &ModelContext::remoteChange);

        QProcess child;
        child.setProcessEnvironment(withoutDisplay());
        child.start(*program, {"add-expense", "--amount", "12.50", "--description", "Lunch", "--category", "restaurants"});
        QVERIFY(child.waitForFinished(childWaitMs));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("Added \xE2\x82\xAC\xC2\xA0" "12,50 expense for Lunch\n"));

        // The look for changes is asked for directly, so the test does not depend on a timer. It
        // must report the insert once, and the same context then finds the row without being
        // reopened.
        QVERIFY(context.checkForRemoteChanges());
        QCOMPARE(outside.count(), 1);
        QCOMPARE(context.fetchCount(FetchDescriptor<TransactionEntity>()).valueOr(-1), 1);

        child.start(*program, {"add-expense", "--amount", "nan", "--description", "x"});
        QVERIFY(child.waitForFinished(childWaitMs));
        QCOMPARE(child.exitCode(), 2);
        QVERIFY(child.readAllStandardError().startsWith("\"nan\" is not an amount."));
        // A refused command must leave no trace in the store: the open window would otherwise
        // reload for nothing.
        QVERIFY(!context.checkForRemoteChanges());
    }

    // The program itself: what main() does with each argument list.
    void theProgramDispatches_data()
    {
        // Repeats a choice of the in-process cases with the real program, since main() decides
        // first who handles the arguments; a mistake there would not show when the command line is
        // called directly.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");      // how standard output starts
        QTest::addColumn<QString>("err");      // standard error's first line; empty: nothing
        QTest::addColumn<int>("rows");
        const QString usage = QStringLiteral("Usage:\n  tillwise add-expense --amount AMOUNT");
        QTest::newRow("help") << QStringList{"--help"} << 0 << usage << QString() << 0;
        QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("Tillwise " TILLWISE_VERSION "\n")
                                 << QString() << 0;
        QTest::newRow("version as the description") << QStringList{"add-expense", "--amount", "7", "--description", "--version"}
                                                    << 0 << QStringLiteral("Added €\u00A07,00 expense for --version\n")
                                                    << QString() << 1;
        QTest::newRow("version inside a command") << QStringList{"add-expense", "--amount", "7", "--version", "--description", "x"}
                                                  << 2 << QString() << QStringLiteral("Unknown option: --version") << 0;
        QTest::newRow("version with more") << QStringList{"--version", "balance"} << 2 << QString()
                                           << QStringLiteral("Unknown option: balance") << 0;
        QTest::newRow("misspelled command") << QStringList{"add-expens", "--amount", "7", "--description", "x"} << 2
                                            << QString() << QStringLiteral("Unknown command: add-expens") << 0;
        QTest::newRow("repeated option") << QStringList{"add-expense", "--amount", "5", "--amount", "500", "--description", "x"}
                                         << 2 << QString() << QStringLiteral("The option --amount may be given only once.") << 0;
        QTest::newRow("currency text") << QStringList{"add-expense", "--amount", "€5", "--description", "x"} << 2 << QString()
                                       << QStringLiteral("\"€5\" is not an amount. Write it with digits and at most two "
                                                         "decimals, such as 12.50 or 12,50.") << 0;
        QTest::newRow("income") << QStringList{"add-income", "--amount", "100", "--description", "Freelance"} << 0
                                << QStringLiteral("Added €\u00A0100,00 income: Freelance\n") << QString() << 1;
        // Only the start of the sentence is compared. The child runs on the real clock, not the
        // one stopped in init, though its ledger is empty and it stores no row.
        QTest::newRow("balance") << QStringList{"balance"} << 0 << QStringLiteral("This month: ") << QString() << 0;
    }
    void theProgramDispatches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, rows);
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        QProcess child;
        // The child inherits TILLWISE_HOME from this process, so it writes to the ledger that
        // stored() reads at the end.
        child.setProcessEnvironment(withoutDisplay());
        child.start(*program, arguments);
        QVERIFY(child.waitForFinished(childWaitMs));
        const QString stdOut = QString::fromUtf8(child.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(child.readAllStandardError());
        // Checked first, as the exit code means something only when the child ended by itself and
        // did not crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == exitCode, qPrintable(stdErr));
        // An empty expectation asks for silence on that stream. It has to be a case of its own,
        // because every text starts with the empty string and startsWith would accept anything.
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        if (err.isEmpty()) {
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        } else {
            QCOMPARE(stdErr.section(u'\n', 0, 0), err);
            QVERIFY(stdErr.contains(QStringLiteral("Usage:\n  tillwise add-expense --amount AMOUNT")));
        }
        // Goes beyond the exit code: a refused command must have stored nothing, and a successful
        // one exactly one row.
        QCOMPARE(stored().size(), rows);
    }

    // A command maps none of the window's libraries (the loader's own log names every
    // library it opens); a start that may open the window loads them.
    void aCommandLoadsNoWindowLibrary_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("windowLoaded");
        QTest::newRow("add-expense") << QStringList{"add-expense", "--amount", "7", "--description", "x"} << false;
        QTest::newRow("balance") << QStringList{"balance"} << false;
        QTest::newRow("version") << QStringList{"--version"} << false;
        // A first word that is no command could still be a file to open, so this start goes the
        // way of the window and loads its libraries, although it ends in a usage error.
        QTest::newRow("misspelled command") << QStringList{"add-expens"} << true;
    }
    void aCommandLoadsNoWindowLibrary()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, windowLoaded);
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        QProcess child;
        QProcessEnvironment environment = withoutDisplay();
        // With this setting glibc's loader writes a line to standard error for each library it
        // handles, which shows what was really loaded and not merely what was linked.
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        child.setProcessEnvironment(environment);
        child.start(*program, arguments);
        QVERIFY(child.waitForFinished(childWaitMs));
        const QByteArray log = child.readAllStandardError();
        // Shows that there is a log at all. Without a library known to be there, an empty log
        // would make the two checks for an absent library pass.
        QVERIFY2(log.contains("file=libfeature.so"), log.left(2000).constData());
        QCOMPARE(log.contains("file=libQt6Widgets.so"), windowLoaded);
        QCOMPARE(log.contains("file=libtillwise_app.so"), windowLoaded);
    }

    // A first argument that is an option of the window opens it, and no usage is printed.
    void anOptionOfTheWindowOpensIt()
    {
        const std::optional<QString> program = builtProgram();
        if (!program)
            QSKIP("the tillwise program is not built");
        const QString shot = qEnvironmentVariable("TILLWISE_HOME") + QStringLiteral("/shot.png");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The window needs a platform to draw on; the offscreen one works without a display, so
        // this also runs on a machine that has none.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(*program, {"-ScreenshotDemo", "-ScreenshotGrab", shot});
        // The program has to end by itself once the picture is taken: nobody closes the window, so
        // if it stayed open the wait would run out here.
        QVERIFY(child.waitForFinished(childWaitMs));
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitCode() == 0, err.constData());
        QVERIFY(!err.contains("Usage:"));
        // QFileInfo gives size 0 for a missing file too, so this covers both no picture and an
        // empty one.
        QVERIFY(QFileInfo(shot).size() > 0);
    }
};

// Starts a QCoreApplication and no graphical one, so the commands run in-process here have to work
// without any window system.
QTEST_GUILESS_MAIN(tst_IntentCommandLine)
#include "tst_IntentCommandLine.moc"
