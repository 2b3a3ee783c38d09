/*
 * Pins down how version texts are read, compared and written, and how the release manifest and the
 * installed-model record go to JSON and back. Reading is lenient, while a separate strict check
 * accepts only plain three-part texts. Both records must survive a round trip and are rejected as
 * a whole when a required key is missing or has the wrong type.
 */
#include "categorization/InstalledModelInfo.h"
#include "categorization/ModelManifest.h"
#include "categorization/ModelVersion.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

// Lets Qt Test keep the optional in a data column, so rows can also expect no version at all.
Q_DECLARE_METATYPE(std::optional<ModelVersion>)

// Version texts, their order, and the two JSON records that carry versions.
class TestModelVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text is split at dots, pieces that are empty or not 64-bit integers are dropped, and the
    // first three left become major, minor and patch, with 0 for what is missing. No usable piece
    // means no version.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<ModelVersion>>("expected");
        QTest::newRow("three parts") << "4.6.1" << std::optional(ModelVersion(4, 6, 1));
        QTest::newRow("major only") << "5" << std::optional(ModelVersion(5, 0, 0));
        QTest::newRow("two parts") << "5.2" << std::optional(ModelVersion(5, 2, 0));
        QTest::newRow("fourth part ignored") << "1.2.3.4" << std::optional(ModelVersion(1, 2, 3));
        QTest::newRow("empty piece dropped") << "1..2" << std::optional(ModelVersion(1, 2, 0));
        // Later pieces move up when one is skipped: "1.x.3" leaves 1 and 3, which gives 1.3.0 and
        // not 1.0.3.
        QTest::newRow("non-numeric piece skipped") << "1.x.3" << std::optional(ModelVersion(1, 3, 0));
        QTest::newRow("signs") << "+1.-2" << std::optional(ModelVersion(1, -2, 0));
        QTest::newRow("64-bit edge") << "9223372036854775807" << std::optional(ModelVersion(9223372036854775807LL, 0, 0));
        // The first piece is one above the largest signed 64-bit value and is skipped, so the 1
        // after the dot becomes the major number.
        QTest::newRow("beyond 64 bits skipped") << "9223372036854775808.1" << std::optional(ModelVersion(1, 0, 0));
        QTest::newRow("blank inside a piece") << "1. 2" << std::optional(ModelVersion(1, 0, 0));
        QTest::newRow("empty") << "" << std::optional<ModelVersion>();
        QTest::newRow("dot") << "." << std::optional<ModelVersion>();
        QTest::newRow("letter") << "x" << std::optional<ModelVersion>();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<ModelVersion>, expected);
        QCOMPARE(ModelVersion::fromString(text), expected);
        // string() must produce text that parses back to an equal version, even where the input
        // was shortened or irregular.
        if (expected)
            QCOMPARE(ModelVersion::fromString(expected->string()), expected);
    }

    // Several of these texts parse leniently, such as "5.0" and "+5.0.0", so a successful parse
    // does not replace this check.
    void strictText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("strict");
        QTest::newRow("plain") << "5.0.0" << true;
        QTest::newRow("two parts") << "5.0" << false;
        QTest::newRow("slash") << "5.0.0/../x" << false;
        QTest::newRow("sign") << "+5.0.0" << false;
        QTest::newRow("four parts") << "5.0.0.1" << false;
        QTest::newRow("empty part") << "5..0" << false;
        QTest::newRow("letters") << "5.0.a" << false;
        // Unicode counts this character as a digit, so the check must compare with 0 to 9 and not
        // use a general digit test.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٥.0.0") << false;
    }
    void strictText()
    {
        QFETCH(QString, text);
        QFETCH(bool, strict);
        QCOMPARE(ModelVersion::isStrictVersionText(text), strict);
    }

    void ordering()
    {
        // Parts compare as numbers: as text, "10" would sort before "9".
        QVERIFY(ModelVersion(4, 10, 0) > ModelVersion(4, 9, 9));
        QVERIFY(ModelVersion(4, 6, 2) > ModelVersion::bundled);
        QVERIFY(ModelVersion(5, 0, 0) > ModelVersion(4, 99, 99));
        QCOMPARE(ModelVersion::fromString(u"1.2"), ModelVersion::fromString(u"1.2.0"));
        QCOMPARE(ModelVersion::bundled.string(), u"4.6.1"_qs);
        QCOMPARE(ModelVersion::fromJson(ModelVersion(4, 6, 1).toJson()), std::optional(ModelVersion(4, 6, 1)));
        // Unlike text, JSON gets no default for a missing part; without patch there is no version.
        QVERIFY(!ModelVersion::fromJson(QJsonObject{{u"major"_qs, 1}, {u"minor"_qs, 2}}));
    }

    void manifestDefaults()
    {
        // Holds the required keys without the optional ones, plus "kind", an extra key that must
        // not make parsing fail.
        const QJsonObject full{{u"version"_qs, u"5.0.0"_qs}, {u"min_app_version"_qs, u"0.1.0"_qs},
                               {u"created_at"_qs, u"2025-01-01T00:00:00Z"_qs}, {u"file_path"_qs, u"m/5.zip"_qs},
                               {u"file_size_mb"_qs, 1.5}, {u"kind"_qs, u"ios_classifier"_qs}};
        const auto m = ModelManifest::fromJson(full);
        QVERIFY(m);
        QCOMPARE(m->accuracy, 0.0);
        QCOMPARE(m->changelog, QString());
        QVERIFY(!m->fileHash);
        QVERIFY(!m->trainingSamples);
        QCOMPARE(m->version(), std::optional(ModelVersion(5, 0, 0)));
        QCOMPARE(ModelManifest::fromJson(m->toJson()), m);

        QJsonObject noPath = full;
        noPath.remove(u"file_path"_qs);
        QVERIFY(!ModelManifest::fromJson(noPath));
        QJsonObject wrongType = full;
        // A size given as text is refused, not converted or replaced by 0.
        wrongType.insert(u"file_size_mb"_qs, u"big"_qs);
        QVERIFY(!ModelManifest::fromJson(wrongType));
        QJsonObject extras = full;
        extras.insert(u"accuracy"_qs, 0.93);
        extras.insert(u"release_notes"_qs, u"Better"_qs);
        extras.insert(u"file_hash"_qs, u"AB12"_qs);
        extras.insert(u"training_samples"_qs, 1200);
        const auto e = ModelManifest::fromJson(extras);
        QVERIFY(e);
        QCOMPARE(e->accuracy, 0.93);
        QCOMPARE(e->fileHash, std::optional(u"AB12"_qs));
        QCOMPARE(e->trainingSamples, std::optional<qint64>(1200));
        QVERIFY(e->toJson().contains(u"file_hash"_qs));
        // An absent hash is left out when writing, so it stays distinct from an empty one.
        QVERIFY(!m->toJson().contains(u"file_hash"_qs));
    }

    void installedRecord()
    {
        InstalledModelInfo info;
        info.version = u"5.0.0"_qs;
        // 1 minute 40 seconds after the start of 2001 in UTC, which makes the stored number
        // exactly 100.
        info.installedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), QTimeZone::utc());
        info.accuracy = 0.9;
        info.modelPath = InstalledModelInfo::folderName(info.version);
        QCOMPARE(info.modelPath, u"NorraClassifier_v5.0.0.mlmodelc"_qs);
        const QByteArray json = info.toJson();
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // Seconds since 2001-01-01T00:00:00Z, a number.
        QCOMPARE(object.value(u"installedAt"_qs).toDouble(), 100.0);
        // The record is written on a single line.
        QVERIFY(!json.contains('\n'));
        QCOMPARE(InstalledModelInfo::fromJson(json), std::optional(info));
        QCOMPARE(InstalledModelInfo::fromJson(json)->modelVersion(), std::optional(ModelVersion(5, 0, 0)));

        QJsonObject missing = object;
        missing.remove(u"installedAt"_qs);
        QVERIFY(!InstalledModelInfo::fromJson(QJsonDocument(missing).toJson()));
        QJsonObject textDate = object;
        // A date as text is refused even when it is well formed, since only the number of seconds
        // is accepted.
        textDate.insert(u"installedAt"_qs, u"2025-01-01"_qs);
        QVERIFY(!InstalledModelInfo::fromJson(QJsonDocument(textDate).toJson()));
        QVERIFY(!InstalledModelInfo::fromJson("not json"));
    }
};

// Only core classes are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestModelVersion)
#include "tst_ModelVersion.moc"
