/*
 * Checks the text form of UUIDs: written in upper case with hyphens and no braces, and read
 * strictly in that layout but in either case.
 */
#include "core/UuidText.h"

#include <QTest>

class TestUuidText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canonicalText()
    {
        const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        QCOMPARE(uuidText(uuid), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        // The null UUID is written as zeros, not as empty text, and the "nil" row below reads it
        // back as a value.
        QCOMPARE(uuidText(QUuid()), QStringLiteral("00000000-0000-0000-0000-000000000000"));
        for (int i = 0; i < 20; ++i) {
            const QUuid random = QUuid::createUuid();
            // parseUuid returns an optional, so this comparison fails both for a refused text and
            // for a different UUID.
            QCOMPARE(parseUuid(uuidText(random)), std::optional<QUuid>(random));
        }
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << "0F8FAD5B-D9CB-469F-A165-70867728950E" << true;
        QTest::newRow("lower") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        QTest::newRow("mixed") << "0f8FAD5B-d9cb-469F-a165-70867728950E" << true;
        QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << true;
        QTest::newRow("braces") << "{0F8FAD5B-D9CB-469F-A165-70867728950E}" << false;
        QTest::newRow("no hyphens") << "0F8FAD5BD9CB469FA16570867728950E" << false;
        // The length is still 36, but the first hyphen comes after nine digits instead of eight,
        // so counting characters is not enough to refuse it.
        QTest::newRow("hyphen misplaced") << "0F8FAD5BD-9CB-469F-A165-70867728950E" << false;
        QTest::newRow("space around") << " 0F8FAD5B-D9CB-469F-A165-70867728950E" << false;
        QTest::newRow("non hex") << "0F8FAD5B-D9CB-469F-A165-70867728950G" << false;
        QTest::newRow("short") << "0F8FAD5B-D9CB-469F-A165-70867728950" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf16(u"\uFF10F8FAD5B-D9CB-469F-A165-70867728950") << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto uuid = parseUuid(text);
        QCOMPARE(uuid.has_value(), valid);
        // What was accepted must write back as the same text in upper case, which shows that no
        // digit was lost or moved.
        if (valid)
            QCOMPARE(uuidText(*uuid), text.toUpper());
    }
};

QTEST_GUILESS_MAIN(TestUuidText)
#include "tst_UuidText.moc"
