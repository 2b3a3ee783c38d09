/*
 * Checks the steps of an export one by one: reading the request, choosing the rows, building the
 * label and the file name, completing the suffix and writing the bytes. MacExport's functions are
 * called directly, without a window. The write tests use a temporary folder or a mounted disk and
 * look at both the returned value, where no reason means success, and what is left on the disk.
 */
#include "core/SettingsStore.h"
#include "shell/MacExport.h"
#include "scope/MacScope.h"
#include "localization/L10n.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the optional request serve as a QTest column. The macro specialises a Qt template, so it
// stands outside the namespace below.
Q_DECLARE_METATYPE(std::optional<MacExport::Request>)

namespace {

// A QDateTime made without a zone is in local time; the expected month edges and file dates rest
// on that.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Makes a row of -4 EUR with a new id, so rows with the same text still differ. The one date fills
// both date arguments, and without an account the row belongs to none.
Transaction row(const QDateTime &date, const QString &description, const std::optional<QUuid> &account = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, description, Decimal(-4), QStringLiteral("EUR"), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual, date,
                       std::nullopt, account);
}

} // namespace

class TestMacExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseRequest_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<std::optional<MacExport::Request>>("request");
        using R = MacExport::Request;
        // The second member is true for the month alone and false for everything: csv-month gives
        // {csv, true}.
        QTest::newRow("csv-month") << QVariant(QStringLiteral("csv-month")) << std::optional<R>(R{MacExportKind::csv, true});
        QTest::newRow("csv-all") << QVariant(QStringLiteral("csv-all")) << std::optional<R>(R{MacExportKind::csv, false});
        QTest::newRow("pdf-month") << QVariant(QStringLiteral("pdf-month")) << std::optional<R>(R{MacExportKind::pdf, true});
        QTest::newRow("pdf-all") << QVariant(QStringLiteral("pdf-all")) << std::optional<R>(R{MacExportKind::pdf, false});
        QTest::newRow("other text: pdf of everything")
            << QVariant(QStringLiteral("xlsx")) << std::optional<R>(R{MacExportKind::pdf, false});
        QTest::newRow("a number") << QVariant(1) << std::optional<R>();
        QTest::newRow("no object") << QVariant() << std::optional<R>();
        // A byte array would convert to the same text, so this row holds parseRequest() to the
        // variant's own type: a conversion with toString() would accept it.
        QTest::newRow("bytes") << QVariant(QByteArray("csv-month")) << std::optional<R>();
    }
    void parseRequest()
    {
        QFETCH(QVariant, object);
        QFETCH(std::optional<MacExport::Request>, request);
        QCOMPARE(MacExport::parseRequest(object), request);
    }

    void defaultFilename_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        // In these rows a run of characters that are neither letters nor digits becomes one
        // hyphen, and none is left at the ends: "Café & Co." gives "Café-Co". A label with nothing
        // left adds no part, so no double hyphen appears before the date.
        QTest::newRow("entity and month") << "Household March 2025" << "Tillwise-Household-March-2025-2025-04-02";
        QTest::newRow("punctuation only") << "&&& - !!" << "Tillwise-2025-04-02";
        QTest::newRow("empty") << "" << "Tillwise-2025-04-02";
        QTest::newRow("accents and symbols") << "Café & Co." << "Tillwise-Café-Co-2025-04-02";
        QTest::newRow("path characters are separators") << "../x/y\\z" << "Tillwise-x-y-z-2025-04-02";
        QTest::newRow("dutch month") << "Gezin maart 2025" << "Tillwise-Gezin-maart-2025-2025-04-02";
    }
    void defaultFilename()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        // Late in the evening: the local date, never the UTC one.
        QCOMPARE(MacExport::defaultFilename(label, local(2025, 4, 2, 23, 30)), name);
        // The two times cover both sides of UTC. At UTC+2, 0:15 is still 22:15 on 1 April in UTC;
        // at UTC-5, 23:30 is already 4:30 on 3 April.
        QCOMPARE(MacExport::defaultFilename(label, local(2025, 4, 2, 0, 15)), name);
    }

    void label()
    {
        QCOMPARE(MacExport::label(QStringLiteral("Household"), QStringLiteral("March 2025")),
                 QStringLiteral("Household March 2025"));
        // The space belongs to the pair: with one part missing, the other stands without a stray
        // blank.
        QCOMPARE(MacExport::label(std::nullopt, QStringLiteral("March 2025")), QStringLiteral("March 2025"));
        QCOMPARE(MacExport::label(QStringLiteral("Household"), std::nullopt), QStringLiteral("Household"));
        // The empty label is a valid input for defaultFilename(), which then gives just the prefix
        // and the date.
        QCOMPARE(MacExport::label(std::nullopt, std::nullopt), QString());
    }

    void monthExportIgnoresTheWindowFilters()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        MacScope scope(local(2025, 3, 10), settings, {QStringLiteral("tillwise")});
        const QUuid account = QUuid::createUuid();
        // Three rows lie in March, among them its first minute and its last evening, so a month
        // edge that is slightly off changes the count.
        const QList<Transaction> rows = {row(local(2025, 3, 31, 23, 50), QStringLiteral("march late"), account),
                                         row(local(2025, 3, 1), QStringLiteral("march other account"), QUuid::createUuid()),
                                         row(local(2025, 3, 2), QStringLiteral("march first"), account),
                                         row(local(2025, 2, 28), QStringLiteral("february"), account)};
        // The rows are all expenses and none contains this text, so the search or the direction
        // alone would empty the export if rows() obeyed it.
        scope.setSearchText(QStringLiteral("nothing like this"));
        scope.setUncategorizedOnly(true);
        scope.setDirection(TransactionScope::Direction::incoming);
        QCOMPARE(MacExport::rows(rows, scope, true).size(), 3);
        QCOMPARE(MacExport::rows(rows, scope, false).size(), 4);

        // Unlike the filters above, the account does narrow the export: the March row of the other
        // account drops out. The two left keep their given order, the 31st before the 2nd.
        scope.setAccountId(account);
        QStringList names;
        for (const Transaction &t : MacExport::rows(rows, scope, true))
            names << t.description();
        QCOMPARE(names, (QStringList{QStringLiteral("march late"), QStringLiteral("march first")}));
    }

    void withSuffix_data()
    {
        QTest::addColumn<QString>("path");
        // The kind travels as an int and is cast back to the enum in withSuffix().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("result");
        // A matching ending stays as typed, whatever its case. A different ending is kept and the
        // right one added, so a.csv becomes a.csv.pdf rather than a.pdf.
        QTest::newRow("csv added") << "/tmp/a" << int(MacExportKind::csv) << "/tmp/a.csv";
        QTest::newRow("csv kept") << "/tmp/a.CSV" << int(MacExportKind::csv) << "/tmp/a.CSV";
        QTest::newRow("pdf after csv") << "/tmp/a.csv" << int(MacExportKind::pdf) << "/tmp/a.csv.pdf";
    }
    void withSuffix()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, result);
        QCOMPARE(MacExport::withSuffix(path, MacExportKind(kind)), result);
    }

    void writeIsWholeOrNothing()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("out.csv"));
        QCOMPARE(MacExport::write(good, "a;b\n"), std::nullopt);
        QFile written(good);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("a;b\n"));

        // The parent "folder" is a file: refused even for root, and nothing is left.
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        // Opening for writing creates the file, which has to exist before a path below it can be
        // refused.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString bad = blocker + QStringLiteral("/out.csv");
        const std::optional<QString> reason = MacExport::write(bad, "a;b\n");
        QVERIFY(reason.has_value());
        QVERIFY(!reason->isEmpty());
        QVERIFY(!QFile::exists(bad));
        // The two files are out.csv and blocker. Hidden entries count as well, so a leftover
        // temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // An export onto a full disk names the full disk in the user's language, whatever the
    // size of the file (a small one is written from Qt's buffer only at the commit), and
    // leaves nothing behind.
    void aFullDiskIsNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        // The sizes cover both moments of failure: 12 bytes wait in the buffer, while 307,200 and
        // 40,960 bytes are too many for it and reach the disk earlier.
        QTest::newRow("a small CSV") << QStringLiteral("out.csv") << 12;
        QTest::newRow("a PDF") << QStringLiteral("report.pdf") << 300 * 1024;
        QTest::newRow("a backup over an earlier one") << QStringLiteral("backup.json") << 40 * 1024;
    }
    void aFullDiskIsNamed()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        FullDisk disk;
        // Mounting depends on the machine, so without it the test is skipped, not failed.
        if (!disk.isValid())
            QSKIP("no file system can be mounted here");
        const QString path = disk.filePath(name);
        // The earlier backup needs room, so it is written before fill().
        if (name.endsWith(u".json")) {
            QCOMPARE(MacExport::write(path, "{}"), std::nullopt);
        }
        disk.fill();
        const std::optional<QString> reason = MacExport::write(path, QByteArray(bytes, 'x'));
        QCOMPARE(reason, std::optional(L10n::format(u"file_error_disk_full", {disk.path()})));
        // A failed new export leaves the disk empty; a failed overwrite leaves the old file alone,
        // with no partial one beside it.
        QCOMPARE(disk.entries(), name.endsWith(u".json") ? QStringList{name} : QStringList());
        // The name being there is not enough: the old backup must still hold its two bytes.
        if (name.endsWith(u".json")) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("{}"));
        }
        // With room again the same call succeeds, over the old backup too: the refusal came from
        // the lack of space and left nothing that blocks a retry.
        disk.free();
        QCOMPARE(MacExport::write(path, QByteArray(bytes, 'x')), std::nullopt);
    }
};

QTEST_MAIN(TestMacExport)
#include "tst_MacExport.moc"
