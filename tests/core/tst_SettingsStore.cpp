/*
 * Checks a settings store that keeps typed values in a JSON file: types surviving a trip through
 * another process, command-line arguments over stored values over registered defaults, and the
 * state left by a failed write. The executable has two roles: run plainly it runs the tests, and
 * run with a mode and a path it writes or checks one sample file and answers by its exit code.
 * writeSample and checkSample hold the two halves of that sample and must change together. Tests
 * that need a file take a new path under one temporary folder, while the standard store and the
 * suites live under TILLWISE_HOME.
 */
#include "core/SettingsStore.h"
#include "localization/FileFailureText.h"
#include "localization/L10n.h"

#include "../support/FullDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <cmath>
#include <cstring>
#include <limits>

// The typed values one process writes and the next reads back.
static const qint64 bigInteger = (qint64(1) << 62) + 1;  // not exact as a double
// A zone other than UTC and a part of a second, so that losing either shows. Brussels is one hour
// ahead of UTC in December, which makes this instant 22:30:15.123 UTC.
static QDateTime sampleDate()
{
    return QDateTime(QDate(2026, 12, 31), QTime(23, 30, 15, 123), QTimeZone("Europe/Brussels"));
}

// The results of the setters are not looked at here: a value that was not stored shows up when
// checkSample reads the file. Each entry added here needs its counterpart there.
static void writeSample(SettingsStore &store)
{
    store.setInteger(QStringLiteral("spendingAlert.maxAlerts"), 3);
    // The value needs 63 bits and a double holds 53, so a detour through a JSON number read as a
    // double would give back 1 << 62 and lose the last 1.
    store.setInteger(QStringLiteral("big"), bigInteger);
    store.setInteger(QStringLiteral("negative"), -42);
    store.setBool(QStringLiteral("spendingAlert.enabled"), false);
    store.setDouble(QStringLiteral("fire.withdrawalRate"), 0.04);
    // A real without a fraction is the one easily read back as an integer; checkSample asks for
    // the double type as well as the value.
    store.setDouble(QStringLiteral("wholeReal"), 250000.0);
    // JSON has no number for this, so the value only survives if the store writes it in some other
    // form.
    store.setDouble(QStringLiteral("notANumber"), std::numeric_limits<double>::quiet_NaN());
    store.setString(QStringLiteral("accounts.defaultAccountId"), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // Text made of digits has to come back as text, not as the integer 12.
    store.setString(QStringLiteral("numericText"), QStringLiteral("12"));
    // The length is passed because the data begins with a zero byte, at which a constructor that
    // measures the literal would stop. The byte 0xFF is not valid UTF-8 either, so the data cannot
    // pass through JSON as plain text.
    store.setValue(QStringLiteral("blob"), QByteArray("\x00\x01\xFF{}", 5));
    store.setValue(QStringLiteral("when"), sampleDate());
    store.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), 3.5, true});
    store.setValue(QStringLiteral("nested"),
                   QVariantMap{{QStringLiteral("groceries"), QVariantMap{{QStringLiteral("threshold"), 50.0},
                                                                        {QStringLiteral("enabled"), true}}},
                               {QStringLiteral("count"), 7}});
}

// Empty when the store holds the sample with every type intact, else what differs.
static QString checkSample(const SettingsStore &store)
{
    QStringList problems;
    // The type is compared before the value because QVariant equality converts between numbers: an
    // integer 250000 equals a real 250000.0, and a lost type would go unnoticed.
    auto expect = [&](const char *key, const QVariant &expected) {
        const QVariant actual = store.value(QString::fromLatin1(key));
        if (actual.typeId() != expected.typeId() || actual != expected)
            problems << QStringLiteral("%1: %2 (%3)").arg(QString::fromLatin1(key), actual.toString(),
                                                          QString::fromLatin1(actual.typeName()));
    };
    expect("spendingAlert.maxAlerts", qlonglong(3));
    expect("big", qlonglong(bigInteger));
    expect("negative", qlonglong(-42));
    expect("spendingAlert.enabled", false);
    expect("fire.withdrawalRate", 0.04);
    expect("wholeReal", 250000.0);
    expect("accounts.defaultAccountId", QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    expect("numericText", QStringLiteral("12"));
    expect("blob", QByteArray("\x00\x01\xFF{}", 5));
    // QDateTime equality compares instants, so this line holds the type and the moment down to the
    // millisecond.
    expect("when", sampleDate().toUTC());
    expect("list", QVariantList{qlonglong(1), QStringLiteral("two"), 3.5, true});
    expect("nested", QVariantMap{{QStringLiteral("groceries"), QVariantMap{{QStringLiteral("threshold"), 50.0},
                                                                           {QStringLiteral("enabled"), true}}},
                                 {QStringLiteral("count"), qlonglong(7)}});
    // NaN is unequal to itself, so expect() would report it even when it was stored well. The type
    // and std::isnan are asked for instead.
    const QVariant nan = store.value(QStringLiteral("notANumber"));
    if (nan.typeId() != QMetaType::Double || !std::isnan(nan.toDouble()))
        problems << QStringLiteral("notANumber");
    // The typed getter must give the same instant as the variant does, whichever zone it is
    // expressed in: 22:30:15.123 UTC equals 23:30:15.123 in Brussels.
    if (store.date(QStringLiteral("when")) != sampleDate())
        problems << QStringLiteral("when as instant");
    // One line of text serves both callers: the test compares it with an empty string, so a
    // failure prints the differences, and the child process logs it.
    return problems.join(u"; ");
}

// Qt Test calls the private slots in turn, with initTestCase first, and a slot ending in _data
// supplies the rows for the test it is named after. The temporary folder belongs to this object
// and goes with it at the end of main.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    // Counts up on each call, giving s1/settings.json, then s2/settings.json, so no test meets
    // another's file. The s folder does not exist yet: the store's first write has to create it,
    // and a test that writes the file by hand must let a store write first.
    QString freshPath() { return m_dir.filePath(QStringLiteral("s%1/settings.json").arg(++m_files)); }

    // Runs this same executable again with a mode main() knows and returns its exit code. A child
    // that did not start, crashed or took longer than a minute gives -1, which no child mode
    // returns.
    static int runChild(const QString &mode, const QString &path)
    {
        QProcess child;
        // Lets the differences the child logs appear in this test's own output; the exit code
        // alone would only say that something differed.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {mode, path});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
            return -1;
        return child.exitCode();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The child does the writing, so what is read here can only have come from the file and not
    // from anything held in memory.
    void typesSurviveIntoTheNextProcess()
    {
        const QString path = freshPath();
        QCOMPARE(runChild(QStringLiteral("--write-settings"), path), 0);
        SettingsStore store(path);
        QCOMPARE(checkSample(store), QString());
        QCOMPARE(store.integer(QStringLiteral("spendingAlert.maxAlerts")), qint64(3));
        QCOMPARE(store.boolValue(QStringLiteral("spendingAlert.enabled")), false);
        // An absent key reads as false too, so only contains() shows that the false above was
        // really stored.
        QVERIFY(store.contains(QStringLiteral("spendingAlert.enabled")));
    }

    void typesWrittenHereReadInAnotherProcess()
    {
        const QString path = freshPath();
        {
            // The inner scope ends this store before the child opens the file.
            SettingsStore store(path);
            writeSample(store);
        }
        QCOMPARE(runChild(QStringLiteral("--check-settings"), path), 0);
    }

    void dottedKeysStandAsTheyAre()
    {
        const QString path = freshPath();
        SettingsStore store(path);
        const QString key = QStringLiteral("entity.0F8FAD5B-D9CB-469F-A165-70867728950E.fire.currentAge");
        QVERIFY(store.setInteger(key, 40));
        // The file is read while the store is still alive, so the setter must have written it
        // before returning true.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        // The dots belong to the name: the root object has this one member and no nested "entity"
        // object.
        QCOMPARE(root.keys(), QStringList{key});
        // On disk a value is an object whose member name gives its type, here {"integer": 40}.
        // That is how an integer and a real of the same value are told apart when read.
        QCOMPARE(root.value(key).toObject().value(QStringLiteral("integer")).toInteger(), 40);
        QCOMPARE(store.storedKeys(), QStringList{key});
    }

    void twoStoresOnOneFileSeeEachOther()
    {
        const QString path = freshPath();
        SettingsStore a(path);
        SettingsStore b(path);
        a.setInteger(QStringLiteral("k"), 5);
        // Each side calls synchronize() before it looks, to take in what the other store wrote to
        // the shared file, a removal included.
        b.synchronize();
        QCOMPARE(b.integer(QStringLiteral("k")), qint64(5));
        b.remove(QStringLiteral("k"));
        a.synchronize();
        QVERIFY(!a.contains(QStringLiteral("k")));
    }

    // Each row gives a whole argument list, program name first, and the map expected from it.
    // Values are text unless they read as an old-style property list, with parentheses for arrays,
    // braces for dictionaries and angle brackets for bytes.
    void argumentDomain_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("pairs") << QStringList{"tillwise", "-a", "1", "-b", "text"}
                               << QVariantMap{{"a", "1"}, {"b", "text"}};
        // A flag followed by another dash word has no value and is dropped alone. The next word
        // still counts as a key, so -ScreenshotSection gets "journal".
        QTest::newRow("flag without value skipped") << QStringList{"tillwise", "-ScreenshotDemo", "-ScreenshotSection", "journal"}
                                                    << QVariantMap{{"ScreenshotSection", "journal"}};
        QTest::newRow("last flag") << QStringList{"tillwise", "-x"} << QVariantMap{};
        QTest::newRow("later wins") << QStringList{"tillwise", "-a", "1", "-a", "2"} << QVariantMap{{"a", "2"}};
        QTest::newRow("bare words ignored") << QStringList{"tillwise", "add-expense", "12"} << QVariantMap{};
        QTest::newRow("value trimmed") << QStringList{"tillwise", "-a", " x \n"} << QVariantMap{{"a", "x"}};
        QTest::newRow("lone dash key") << QStringList{"tillwise", "-", "v"} << QVariantMap{};
        // Spaces and a trailing comma are allowed, and arrays nest. The elements stay text: the
        // inner (1,2) gives "1" and "2", not numbers.
        QTest::newRow("array") << QStringList{"tillwise", "-list", "(a, \"b c\", (1,2),)"}
                               << QVariantMap{{"list", QVariantList{"a", "b c", QVariantList{"1", "2"}}}};
        QTest::newRow("dictionary") << QStringList{"tillwise", "-d", "{k = v; \"n\" = (x); }"}
                                    << QVariantMap{{"d", QVariantMap{{"k", "v"}, {"n", QVariantList{"x"}}}}};
        // Spaces between the hex digits do not count: 0fa1 ff is the three bytes 0f, a1 and ff.
        QTest::newRow("data") << QStringList{"tillwise", "-blob", "<0fa1 ff>"}
                              << QVariantMap{{"blob", QByteArray("\x0f\xa1\xff", 3)}};
        // After C++ has read the literal, the argument still holds backslashes before the inner
        // quotes and a backslash followed by n. The parser turns these into plain quotes and a
        // line break.
        QTest::newRow("quoted") << QStringList{"tillwise", "-q", "\"say \\\"hi\\\"\\n\""}
                                << QVariantMap{{"q", "say \"hi\"\n"}};
        // Text that only begins like a property list is kept whole as typed, rather than being
        // refused or half read.
        QTest::newRow("not a property list stays text") << QStringList{"tillwise", "-p", "(unclosed"}
                                                        << QVariantMap{{"p", "(unclosed"}};
        // A well-formed array at the start is not enough; the whole value must parse, or all of it
        // is text.
        QTest::newRow("trailing text stays text") << QStringList{"tillwise", "-p", "(a) b"} << QVariantMap{{"p", "(a) b"}};
        QTest::newRow("bracket is text") << QStringList{"tillwise", "-p", "[1]"} << QVariantMap{{"p", "[1]"}};
    }
    void argumentDomain()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QVariantMap, expected);
        QCOMPARE(SettingsStore::argumentDomain(arguments), expected);
    }

    void argumentsOverlayTheFile()
    {
        const QString path = freshPath();
        {
            // Puts values in the file that differ from the arguments used below, so each answer
            // shows which layer it came from.
            SettingsStore plain(path);
            plain.setBool(QStringLiteral("analytics.enabled"), false);
            plain.setInteger(QStringLiteral("count"), 1);
        }
        SettingsStore store(path, {"tillwise", "-analytics.enabled", "YES", "-count", "5"});
        QCOMPARE(store.boolValue(QStringLiteral("analytics.enabled")), true);
        QCOMPARE(store.integer(QStringLiteral("count")), qint64(5));
        // value() hands out the argument as the text it was typed as; only the typed getters turn
        // "5" into 5 or "YES" into true.
        QCOMPARE(store.value(QStringLiteral("count")), QVariant(QStringLiteral("5")));
        // A write goes to the file; the overlay still answers first and is never written.
        QVERIFY(store.setInteger(QStringLiteral("count"), 7));
        QCOMPARE(store.integer(QStringLiteral("count")), qint64(5));
        QCOMPARE(store.dictionaryRepresentation().value(QStringLiteral("count")), QVariant(QStringLiteral("5")));
        // A store made without arguments shows what the file really holds: the 7 written through
        // the overlay and the untouched false, both still typed.
        SettingsStore after(path);
        QCOMPARE(after.value(QStringLiteral("count")), QVariant(qlonglong(7)));
        QCOMPARE(after.value(QStringLiteral("analytics.enabled")), QVariant(false));
    }

    // Defaults answer only for keys that neither the arguments nor the file hold. They are not
    // listed among the stored keys, and removing a stored value brings the default back into view.
    void registeredDefaultsReadLast()
    {
        const QString path = freshPath();
        SettingsStore store(path);
        store.registerDefaults({{QStringLiteral("crashReporting.enabled"), true}, {QStringLiteral("n"), 2}});
        QCOMPARE(store.boolValue(QStringLiteral("crashReporting.enabled")), true);
        QCOMPARE(store.integer(QStringLiteral("n")), qint64(2));
        QVERIFY(store.storedKeys().isEmpty());
        store.setBool(QStringLiteral("crashReporting.enabled"), false);
        // A stored false beats a default of true: what decides is whether the key is stored, not
        // whether its value is true.
        QCOMPARE(store.boolValue(QStringLiteral("crashReporting.enabled")), false);
        store.remove(QStringLiteral("crashReporting.enabled"));
        QCOMPARE(store.boolValue(QStringLiteral("crashReporting.enabled")), true);
    }

    // Each row stores one value and lists what the four getters make of it. The getters convert
    // instead of failing: what cannot be read as a number gives 0, and only the text getter can
    // answer that there is none.
    void typedGetters_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QVariant>("text");  // invalid: no text
        QTest::newRow("absent") << QVariant() << qint64(0) << 0.0 << false << QVariant();
        QTest::newRow("integer") << QVariant(12) << qint64(12) << 12.0 << true << QVariant("12");
        QTest::newRow("zero") << QVariant(0) << qint64(0) << 0.0 << false << QVariant("0");
        QTest::newRow("real") << QVariant(2.75) << qint64(2) << 2.75 << true << QVariant("2.75");
        // Reals are cut towards zero, not rounded down: 2.75 gives 2, and -2.75 gives -2 rather
        // than -3.
        QTest::newRow("negative real") << QVariant(-2.75) << qint64(-2) << -2.75 << true << QVariant("-2.75");
        // The real lies far outside 64 bits, and converting it directly would be undefined in C++,
        // so the integer getter has to stop at the largest qint64.
        QTest::newRow("huge real") << QVariant(1e300) << std::numeric_limits<qint64>::max() << 1e300 << true << QVariant("1e+300");
        QTest::newRow("true") << QVariant(true) << qint64(1) << 1.0 << true << QVariant("1");
        QTest::newRow("false") << QVariant(false) << qint64(0) << 0.0 << false << QVariant("0");
        // Text is read as a number as far as it goes: 42 is taken and "abc" is left.
        QTest::newRow("text number") << QVariant("42abc") << qint64(42) << 42.0 << true << QVariant("42abc");
        // Leading space is skipped. The integer reading stops at the point and gives -3, while the
        // real reading goes on through the exponent, giving -3.5 times 100, or -350, and stops at
        // the x.
        QTest::newRow("text real") << QVariant(" -3.5e2x") << qint64(-3) << -350.0 << true << QVariant(" -3.5e2x");
        // Words count for the boolean alone: "yes" and "TRUE" are true in either case although
        // they read as 0 as numbers.
        QTest::newRow("text yes") << QVariant("yes") << qint64(0) << 0.0 << true << QVariant("yes");
        QTest::newRow("text TRUE") << QVariant("TRUE") << qint64(0) << 0.0 << true << QVariant("TRUE");
        QTest::newRow("text no") << QVariant("NO") << qint64(0) << 0.0 << false << QVariant("NO");
        QTest::newRow("text overflow") << QVariant("99999999999999999999") << std::numeric_limits<qint64>::max() << 1e20
                                       << true << QVariant("99999999999999999999");
        // The integer reading stops at the e and gives 1, whereas the real reading takes the
        // exponent and overflows to infinity.
        QTest::newRow("text huge exponent") << QVariant("1e999") << qint64(1) << std::numeric_limits<double>::infinity()
                                            << true << QVariant("1e999");
        // Bytes are not text, even when they spell a digit: no getter here looks inside them.
        QTest::newRow("data") << QVariant(QByteArray("5")) << qint64(0) << 0.0 << false << QVariant();
        QTest::newRow("array") << QVariant(QVariantList{1}) << qint64(0) << 0.0 << false << QVariant();
    }
    void typedGetters()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, integer);
        QFETCH(double, real);
        QFETCH(bool, boolean);
        QFETCH(QVariant, text);
        SettingsStore store(freshPath());
        const QString key = QStringLiteral("k");
        // In the "absent" row nothing is stored, so the getters meet a key the store has never
        // held.
        if (stored.isValid())
            QVERIFY(store.setValue(key, stored));
        QCOMPARE(store.integer(key), integer);
        QCOMPARE(store.doubleValue(key), real);
        QCOMPARE(store.boolValue(key), boolean);
        const std::optional<QString> s = store.string(key);
        // Compares presence first, so that no text at all is kept apart from an empty text.
        QCOMPARE(s.has_value(), text.isValid());
        if (s)
            QCOMPARE(*s, text.toString());
    }

    // The container getters do not convert. A list with one element that is not text is no string
    // array, though it is still an array, and a getter of another kind answers with nullopt.
    void containerGetters()
    {
        SettingsStore store(freshPath());
        store.setValue(QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        store.setValue(QStringLiteral("mixed"), QVariantList{QStringLiteral("a"), 1});
        QCOMPARE(store.stringArray(QStringLiteral("names")), std::optional<QStringList>(QStringList{"a", "b"}));
        QCOMPARE(store.stringArray(QStringLiteral("mixed")), std::nullopt);
        QVERIFY(store.array(QStringLiteral("mixed")).has_value());
        QCOMPARE(store.dictionary(QStringLiteral("names")), std::nullopt);
        QCOMPARE(store.data(QStringLiteral("names")), std::nullopt);
        QCOMPARE(store.date(QStringLiteral("names")), std::nullopt);
        QCOMPARE(store.string(QStringLiteral("names")), std::nullopt);
    }

    // Refusal happens before anything changes: the setter returns false, no key appears and no
    // signal goes out, for a type without a stored form as well as for an empty key.
    void refusedTypesWriteNothing()
    {
        SettingsStore store(freshPath());
        QSignalSpy spy(&store, &SettingsStore::valueChanged);
        QVERIFY(!store.setValue(QStringLiteral("uuid"), QVariant::fromValue(QUuid::createUuid())));
        QVERIFY(!store.setValue(QStringLiteral("day"), QDate(2026, 1, 1)));
        // One element that cannot be stored refuses the whole list; the valid 1 beside it is not
        // kept on its own.
        QVERIFY(!store.setValue(QStringLiteral("list"), QVariantList{1, QDate(2026, 1, 1)}));
        // The largest quint64 is 18446744073709551615, about twice what the signed 64-bit integer
        // of the store can hold, so it is refused rather than wrapped to -1.
        QVERIFY(!store.setValue(QStringLiteral("huge"), QVariant::fromValue(std::numeric_limits<quint64>::max())));
        QVERIFY(!store.setValue(QString(), 1));
        QVERIFY(store.storedKeys().isEmpty());
        QCOMPARE(spy.count(), 0);
    }

    void changeSignalOnRealChange()
    {
        SettingsStore store(freshPath());
        QSignalSpy spy(&store, &SettingsStore::valueChanged);
        store.setInteger(QStringLiteral("a"), 1);
        store.setInteger(QStringLiteral("a"), 1);
        store.setDouble(QStringLiteral("a"), 1.0);  // a real is not the integer it equals
        store.setDouble(QStringLiteral("nan"), std::nan(""));
        // Plain comparison would call this a change, since NaN never equals itself. The store has
        // to treat the two as the same value to stay silent.
        store.setDouble(QStringLiteral("nan"), std::nan(""));
        store.remove(QStringLiteral("absent"));
        store.setValue(QStringLiteral("a"), QVariant());  // removes
        // Of the seven calls four change something: the first 1, the change from integer 1 to real
        // 1.0, the first NaN and the removal by null. The repeated 1, the repeated NaN and the
        // removal of an absent key do not signal.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("nan"));
        QCOMPARE(spy.at(3).at(0).toString(), QStringLiteral("a"));
        QVERIFY(!store.contains(QStringLiteral("a")));
    }

    void unreadableFileStartsEmpty()
    {
        const QString path = freshPath();
        SettingsStore(path).setInteger(QStringLiteral("seed"), 1);  // creates the folder
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON with one good entry and two bad ones: an integer with a fraction, and a bare
        // number where an object naming the type belongs. Each bad entry is dropped alone, and
        // "ok" is kept.
        file.write("{\"ok\": {\"integer\": 3}, \"bad\": {\"integer\": 1.5}, \"odd\": 7}");
        file.close();
        SettingsStore store(path);
        QCOMPARE(store.storedKeys(), QStringList{QStringLiteral("ok")});
        QVERIFY(QFile::remove(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
        file.close();
        // Here the text as a whole is not JSON, so there is no entry to save. The store still
        // opens and answers as an empty one.
        SettingsStore broken(path);
        QVERIFY(broken.storedKeys().isEmpty());
        QCOMPARE(broken.integer(QStringLiteral("ok")), qint64(0));
    }

    void unreadableFileIsKeptAside()
    {
        const QString path = freshPath();
        SettingsStore(path).setInteger(QStringLiteral("seed"), 1);  // creates the folder
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A file cut off in the middle of a key. It is not valid JSON, so even the complete "seed"
        // entry before the cut is not read.
        file.write("{\"seed\": {\"integer\": 1}, \"cut");
        file.close();
        SettingsStore store(path);
        QVERIFY(store.storedKeys().isEmpty());
        QVERIFY(store.setInteger(QStringLiteral("k"), 5));
        // The second write matters: by then the settings file is a good one, and copying it aside
        // again would replace the damaged bytes that are to be kept.
        QVERIFY(store.setInteger(QStringLiteral("k2"), 6));
        QFile aside(path + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{\"seed\": {\"integer\": 1}, \"cut"));
        SettingsStore reread(path);
        QCOMPARE(reread.storedKeys(), (QStringList{QStringLiteral("k"), QStringLiteral("k2")}));
    }

    void aFailedWriteDoesNotFailTheNextOne()
    {
        const QString path = freshPath();
        SettingsStore store(path);
        QVERIFY(store.setInteger(QStringLiteral("a"), 1));
        // A folder where the file should be makes the next write fail, whoever runs the test.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/blocker")));
        QVERIFY(!store.setInteger(QStringLiteral("b"), 2));
        // It says why: the system's reason, no full disk.
        QVERIFY(store.lastWriteFailure());
        // The two kinds of failure are told apart by noRoom. Without it, failureText gives the
        // system's reason unchanged.
        QVERIFY(!store.lastWriteFailure()->noRoom);
        QVERIFY(!store.lastWriteFailure()->reason.isEmpty());
        QCOMPARE(failureText(store), std::optional(store.lastWriteFailure()->reason));
        // A value refused before any writing is no failure of the file.
        QVERIFY(!store.setValue(QStringLiteral("uuid"), QVariant::fromValue(QUuid::createUuid())));
        // lastWriteFailure() speaks of the latest attempt only, so the refusal above has cleared
        // the earlier reason.
        QVERIFY(!store.lastWriteFailure());
        QVERIFY(QDir(path).removeRecursively());
        // The same store object recovers once the path is free: nothing from the failure stops it
        // from creating the file again.
        QVERIFY(store.setInteger(QStringLiteral("c"), 3));
        QVERIFY(!store.lastWriteFailure());
        SettingsStore reread(path);
        QCOMPARE(reread.integer(QStringLiteral("c")), qint64(3));
    }

    // A write that did not reach the file leaves the store as it was: the value read back
    // is the earlier one (or none), no change is signalled, and a later write that does
    // reach the file does not carry the failed one with it.
    void aFailedWriteIsNotKept_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a new key") << QStringLiteral("add");
        QTest::newRow("a stored key") << QStringLiteral("overwrite");
        QTest::newRow("a removal") << QStringLiteral("remove");
        QTest::newRow("a removal by null") << QStringLiteral("null");
    }
    void aFailedWriteIsNotKept()
    {
        QFETCH(QString, change);
        const QString path = freshPath();
        SettingsStore store(path);
        QVERIFY(store.setInteger(QStringLiteral("kept"), 1));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes are kept so that it can be put back exactly, as if the path had only
        // been blocked for a while.
        const QByteArray bytes = file.readAll();
        file.close();
        // A folder where the file should be makes the next write fail, whoever runs the test.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/blocker")));
        QSignalSpy changed(&store, &SettingsStore::valueChanged);
        QSignalSpy failed(&store, &SettingsStore::writeFailed);
        // Only "add" uses a key without a value, so its earlier value is an invalid variant; the
        // other rows work on "kept", which holds 1.
        const QString key = change == u"add" ? QStringLiteral("new") : QStringLiteral("kept");
        const QVariant before = store.value(key);
        // Starts as true so that the check below passes only if the chosen call really returned
        // false.
        bool written = true;
        if (change == u"add" || change == u"overwrite")
            written = store.setInteger(key, 2);
        else if (change == u"remove")
            written = store.remove(key);
        else
            written = store.setValue(key, QVariant());
        QVERIFY(!written);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(store.value(key), before);
        QCOMPARE(store.storedKeys(), QStringList{QStringLiteral("kept")});
        QCOMPARE(store.dictionaryRepresentation().value(key), before);
        // The file back as it was: another key's write takes only itself to it.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // If the failed change had stayed in memory, this write would carry it along: the file
        // would then hold "new", or a 2 for "kept", or no "kept" at all.
        QVERIFY(store.setInteger(QStringLiteral("other"), 3));
        SettingsStore reread(path);
        QCOMPARE(reread.storedKeys(), (QStringList{QStringLiteral("kept"), QStringLiteral("other")}));
        QCOMPARE(reread.integer(QStringLiteral("kept")), qint64(1));
        QCOMPARE(store.value(key), before);
    }

    // A write that does not reach the file says why, and leaves the file as it was: a full
    // disk named as such (however little is written: Qt's buffer goes out only at the end),
    // any other failure with the system's reason.
    void aFullDiskIsNamed_data()
    {
        // 0 stands for storing a small integer; another number is the length of the text to store,
        // here 307200 characters.
        QTest::addColumn<int>("bytes");
        QTest::newRow("a number") << 0;
        QTest::newRow("a long text") << 300 * 1024;
    }
    void aFullDiskIsNamed()
    {
        QFETCH(int, bytes);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP("no file system can be mounted here");
        const QString path = disk.filePath(QStringLiteral("settings.json"));
        SettingsStore store(path);
        // Written while there is still room, so that the failed write below has an earlier file it
        // must leave alone.
        QVERIFY(store.setInteger(QStringLiteral("kept"), 1));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        disk.fill();
        QSignalSpy failed(&store, &SettingsStore::writeFailed);
        const bool written = bytes == 0 ? store.setInteger(QStringLiteral("new"), 2)
                                        : store.setString(QStringLiteral("new"), QString(bytes, u'x'));
        QVERIFY(!written);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!store.contains(QStringLiteral("new")));
        QVERIFY(store.lastWriteFailure());
        QVERIFY(store.lastWriteFailure()->noRoom);
        // For a full disk the text is the localized message with the path filled in, not the
        // system's reason as with other failures.
        QCOMPARE(failureText(store), std::optional(L10n::format(u"store_error_disk_full", {path})));
        // Nothing half-written: the file as it was, nothing beside it.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("settings.json")});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        disk.free();
        QVERIFY(store.setInteger(QStringLiteral("later"), 3));
        QVERIFY(!store.lastWriteFailure());
        QCOMPARE(failureText(store), std::nullopt);
        SettingsStore reread(path);
        QCOMPARE(reread.integer(QStringLiteral("later")), qint64(3));
        QCOMPARE(reread.integer(QStringLiteral("kept")), qint64(1));
        // The refused value must not return once there is room: it is neither in the file nor in
        // the store that tried to write it.
        QVERIFY(!reread.contains(QStringLiteral("new")));
        QVERIFY(!store.contains(QStringLiteral("new")));
    }

    void standardAndSuites()
    {
        // Whoever runs this test must set TILLWISE_HOME, since the standard file and the suites
        // are created under it. Without it the test stops here, before a store is opened.
        const QString home = qEnvironmentVariable("TILLWISE_HOME");
        QVERIFY(!home.isEmpty());
        QCOMPARE(SettingsStore::standardFilePath(), home + QStringLiteral("/settings.json"));
        SettingsStore &standard = SettingsStore::standard();
        QCOMPARE(&standard, &SettingsStore::standard());
        QVERIFY(standard.setString(QStringLiteral("scope.lastEntityId"), QStringLiteral("X")));
        QVERIFY(QFile::exists(home + QStringLiteral("/settings.json")));

        SettingsStore *group = SettingsStore::suite(QStringLiteral("group.tillwise.shared"));
        QVERIFY(group);
        // Asking twice gives the same object, so two users of a suite share its values without
        // having to synchronize.
        QCOMPARE(group, SettingsStore::suite(QStringLiteral("group.tillwise.shared")));
        QVERIFY(group->setString(QStringLiteral("widgetData"), QStringLiteral("{}")));
        QCOMPARE(group->filePath(), home + QStringLiteral("/suites/group.tillwise.shared.json"));
        QVERIFY(!standard.contains(QStringLiteral("widgetData")));
        QVERIFY(!group->contains(QStringLiteral("scope.lastEntityId")));

        // A suite's name becomes a file name under suites/, so names that are empty, start with a
        // dot, or contain a separator or a space give a null pointer.
        for (const char *bad : {"", "..", ".hidden", "a/b", "../settings", "a\\b", "name with space"})
            QVERIFY2(!SettingsStore::suite(QString::fromLatin1(bad)), bad);

        SettingsStore replacement(freshPath());
        SettingsStore::setStandard(&replacement);
        QCOMPARE(&SettingsStore::standard(), &replacement);
        // The replacement lives on this function's stack, so it must be taken out before the
        // function ends, or standard() would refer to a dead object. Null brings back the original
        // store, with the same address as before.
        SettingsStore::setStandard(nullptr);
        QCOMPARE(&SettingsStore::standard(), &standard);
    }
};

int main(int argc, char **argv)
{
    // Child modes for the two-process round trip.
    if (argc == 3 && (std::strcmp(argv[1], "--write-settings") == 0 || std::strcmp(argv[1], "--check-settings") == 0)) {
        QCoreApplication app(argc, argv);
        // The command line arrives in the system's local encoding, so the path is decoded from
        // that and not taken as Latin-1.
        SettingsStore store(QString::fromLocal8Bit(argv[2]));
        if (std::strcmp(argv[1], "--write-settings") == 0) {
            writeSample(store);
            return 0;
        }
        const QString problems = checkSample(store);
        if (!problems.isEmpty())
            qWarning("%s", qPrintable(problems));
        // The parent's runChild() receives this number and expects 0; the details went out through
        // qWarning.
        return problems.isEmpty() ? 0 : 1;
    }
    // runChild() asks the application object for the executable's path, so it has to exist before
    // the tests run. Qt allows one at a time, hence a separate one in each branch of main.
    QCoreApplication app(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsStore.moc"
