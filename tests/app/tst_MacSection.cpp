/*
 * Checks the fixed data behind the window's sections: grouping and order, stored text, flags, the
 * selection offered for a kind of entity, and the icons that sections and other models name. Most
 * tests walk allCases, so a new enum case is checked without being listed here, though the
 * hard-coded counts must then change with it. Two helpers turn a kind's text into an entity and a
 * list of sections into raw texts, which lets the expected values be plain strings. The icon tests
 * also draw the symbols and compare pixels; what depends on the Breeze theme is skipped where its
 * folder is absent.
 */
#include "model/EntityKind.h"
#include "model/EntityPalette.h"
#include "model/FinancialEntity.h"
#include "model/SavingsGoalIcon.h"
#include "model/TransactionCategory.h"
#include "shell/MacSection.h"
#include "widgets/MacStatCard.h"
#include "widgets/SymbolIcons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTest>

namespace {

// Builds a personal entity and then overwrites the kind as text, because the constructor takes an
// enum and could not carry an unknown text such as "spaceship".
std::shared_ptr<FinancialEntity> entityOfKind(const QString &kindText)
{
    auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("E"), EntityKind::personal,
                                                    QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                    QStringLiteral("blue"), 0);
    entity->setKindRawValue(kindText);
    return entity;
}

// Keeps order and duplicates, so a comparison of the result checks the sequence as well as the
// membership.
QStringList names(const QList<MacSection> &sections)
{
    QStringList out;
    for (MacSection section : sections)
        out.append(rawValue(section));
    return out;
}

} // namespace

class TestMacSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Joining the groups' lists gives allCases again only if each section sits in exactly one
    // group and the enum runs group by group; the sizes add up to 4 + 5 + 4 + 6 = 19.
    void nineteenSectionsInFourGroups()
    {
        const QList<MacSection> &all = allCases<MacSection>();
        QCOMPARE(all.size(), 19);
        QList<MacSection> concatenated;
        QList<int> sizes;
        for (MacSectionGroup group : allCases<MacSectionGroup>()) {
            concatenated += MacSectionInfo::sections(group);
            sizes.append(int(MacSectionInfo::sections(group).size()));
        }
        QCOMPARE(sizes, (QList<int>{4, 5, 4, 6}));
        QCOMPARE(concatenated, all);

        // Sets drop duplicates: 19 inserts that leave 19 entries mean that no two sections share a
        // raw value, an icon or a title key.
        QSet<QString> raw, icons, keys;
        for (MacSection section : all) {
            raw.insert(rawValue(section));
            icons.insert(MacSectionInfo::iconName(section));
            keys.insert(MacSectionInfo::titleKey(section));
            QCOMPARE(fromRawValue<MacSection>(rawValue(section)), std::optional<MacSection>(section));
            // Every title is a text of the table, not its key.
            QVERIFY2(MacSectionInfo::title(section) != MacSectionInfo::titleKey(section), qPrintable(rawValue(section)));
        }
        QCOMPARE(raw.size(), 19);
        QCOMPARE(icons.size(), 19);
        QCOMPARE(keys.size(), 19);
        // Two spellings are pinned as literals, since the round trip above would also pass after a
        // consistent renaming.
        QCOMPARE(rawValue(MacSection::emergencyFund), QStringLiteral("emergencyFund"));
        QCOMPARE(rawValue(MacSection::progressJournal), QStringLiteral("progressJournal"));
    }

    // The match is exact: a different case, an underscore or a leading blank gives no section, and
    // neither does the empty text.
    void rawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("askAI") << "askAI" << true;
        QTest::newRow("netWorth") << "netWorth" << true;
        QTest::newRow("other case") << "askai" << false;
        QTest::newRow("snake case") << "net_worth" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("padded") << " journal" << false;
    }
    void rawValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(fromRawValue<MacSection>(text).has_value(), valid);
    }

    // Comparing the flag with a condition tests both directions: the two named sections must have
    // it and the other seventeen must not.
    void flags()
    {
        for (MacSection section : allCases<MacSection>()) {
            QCOMPARE(MacSectionInfo::listsTransactions(section),
                     section == MacSection::journal || section == MacSection::transactions);
            QCOMPARE(MacSectionInfo::spansAllEntities(section),
                     section == MacSection::accounts || section == MacSection::portfolio);
        }
    }

    void sectionsForAnEntity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("understand");
        QTest::addColumn<QStringList>("wealth");
        // A business kind loses financialHealth from the first group (5 to 4) and fire and whatIf
        // from the second (4 to 2); what remains keeps its order.
        const QStringList fullUnderstand{"insights", "askAI", "financialHealth", "forecast", "subscriptions"};
        const QStringList fullWealth{"netWorth", "fire", "whatIf", "progressJournal"};
        const QStringList businessUnderstand{"insights", "askAI", "forecast", "subscriptions"};
        const QStringList businessWealth{"netWorth", "progressJournal"};
        QTest::newRow("no entity") << QString() << fullUnderstand << fullWealth;
        QTest::newRow("personal") << "personal" << fullUnderstand << fullWealth;
        QTest::newRow("household") << "household" << fullUnderstand << fullWealth;
        QTest::newRow("company") << "company" << businessUnderstand << businessWealth;
        QTest::newRow("sole proprietorship") << "soleProprietorship" << businessUnderstand << businessWealth;
        QTest::newRow("foundation") << "foundation" << businessUnderstand << businessWealth;
        QTest::newRow("unknown kind reads as other") << "spaceship" << businessUnderstand << businessWealth;
    }
    void sectionsForAnEntity()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, understand);
        QFETCH(QStringList, wealth);
        // Empty text stands for no entity at all: a null pointer is passed, and the full lists are
        // expected.
        const std::shared_ptr<FinancialEntity> entity = kind.isEmpty() ? nullptr : entityOfKind(kind);
        QCOMPARE(names(MacSectionInfo::sections(MacSectionGroup::understand, entity)), understand);
        QCOMPARE(names(MacSectionInfo::sections(MacSectionGroup::wealth, entity)), wealth);
        // These two groups do not depend on the kind, so their sizes are the same for each row.
        QCOMPARE(MacSectionInfo::sections(MacSectionGroup::overview, entity).size(), 4);
        QCOMPARE(MacSectionInfo::sections(MacSectionGroup::manage, entity).size(), 6);
    }

    // Works in stages: the symbols must be in the table, the table's icons must exist, and the
    // drawings must keep a shape. QSKIP leaves the whole function, so without Breeze the drawing
    // stage and the last two checks do not run either.
    void everySymbolHasAnIcon()
    {
        const QHash<QString, QString> &table = SymbolIcons::table();
        QVERIFY(table.size() >= 70);
        QStringList symbols;
        for (MacSection section : allCases<MacSection>())
            symbols.append(MacSectionInfo::iconName(section));
        for (TransactionCategory category : allCases<TransactionCategory>())
            symbols.append(iconName(category));
        symbols += EntityPalette::iconNames();
        for (SavingsGoalIcon icon : allCases<SavingsGoalIcon>())
            symbols.append(rawValue(icon));
        symbols << MacStatCard::changeSymbol(0.1) << MacStatCard::changeSymbol(-0.1);
        for (const QString &symbol : symbols)
            QVERIFY2(table.contains(symbol), qPrintable(symbol));

        // Every icon named is one the Breeze theme ships.
        QDir breeze(QStringLiteral("/usr/share/icons/breeze"));
        if (!breeze.exists())
            QSKIP("the Breeze icon theme is not installed");
        // Gathered from all subfolders, so a name counts whichever folder holds it.
        // completeBaseName() cuts just the last suffix, which keeps names that contain dots.
        QSet<QString> shipped;
        QDirIterator files(breeze.path(), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            shipped.insert(QFileInfo(files.next()).completeBaseName());
        QStringList missing;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // A leading colon marks a Qt resource path, looked up as a file; other values are
            // theme names.
            const bool ours = it.value().startsWith(u':');
            if (ours ? !QFile::exists(it.value()) : !shipped.contains(it.value()))
                missing.append(it.key() + QStringLiteral(" → ") + it.value());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        // A symbol is tinted in its colour: an application's coloured picture comes out as
        // a blot (travel and pets were a disc, education a filled square).
        QStringList blots;
        // Added after the table check, so this symbol is tested for its drawing alone.
        symbols << QStringLiteral("arrow.turn.down.right");
        for (const QString &symbol : symbols) {
            const QImage drawn = SymbolIcons::tinted(symbol, 16, Qt::black).toImage();
            qsizetype opaque = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    opaque += qAlpha(drawn.pixel(x, y)) > 200;
            // More than 70 percent nearly opaque pixels count as a blot. Of 16 × 16 = 256 pixels,
            // 179 pass (1790 against 1792) and 180 fail (1800).
            if (opaque * 10 > qsizetype(drawn.width()) * drawn.height() * 7)
                blots.append(symbol + QStringLiteral(" → ") + SymbolIcons::themeName(symbol));
        }
        QVERIFY2(blots.isEmpty(), qPrintable(blots.join(QStringLiteral(", "))));
        QVERIFY(!SymbolIcons::icon(u"house").isNull());
        QVERIFY(SymbolIcons::themeName(u"no.such.symbol").isEmpty());
    }

    // The environment icon chooser offers each symbol as its own picture: none drawn as
    // another (two banks) or as the fallback (a grey disc).
    void aChoosersSymbolsEachDrawTheirOwnIcon()
    {
        if (!QDir(QStringLiteral("/usr/share/icons/breeze")).exists())
            QSKIP("the Breeze icon theme is not installed");
        // The drawing of an unknown symbol serves as the reference for the fallback. It needs the
        // same size and colour as the drawings below, or no comparison could match.
        const QImage fallback = SymbolIcons::tinted(u"no.such.symbol", 26, Qt::black).toImage();
        QHash<QString, QString> drawnBy;  // the pixels' hash → the symbol that drew them
        QStringList same;
        for (const QString &symbol : EntityPalette::iconNames()) {
            const QImage drawn = SymbolIcons::tinted(symbol, 26, Qt::black).toImage();
            QVERIFY2(!drawn.isNull(), qPrintable(symbol));
            if (drawn == fallback)
                same.append(symbol + QStringLiteral(" = the fallback"));
            // Hashing the raw pixels gives a short key for the lookup; equal pictures get equal
            // keys because size and colour are the same throughout.
            const QByteArray pixels(reinterpret_cast<const char *>(drawn.constBits()), drawn.sizeInBytes());
            const QString key = QString::fromLatin1(QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex());
            if (drawnBy.contains(key))
                same.append(symbol + QStringLiteral(" = ") + drawnBy.value(key));
            // A repeated key is overwritten, so with three equal pictures A, B and C the report
            // reads "B = A" and "C = B".
            drawnBy.insert(key, symbol);
        }
        QVERIFY2(same.isEmpty(), qPrintable(same.join(QStringLiteral(", "))));
    }
};

// Supplies main() with the application object that pixmaps need. The moc file is included because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMacSection)
#include "tst_MacSection.moc"
