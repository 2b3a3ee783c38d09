/*
 * Drives MacCategoryPicker from outside: by typing, sending keys or calling pick(), then reading
 * back the rows it lists, the rows it checks and the picks it signals. Most tests are
 * table-driven, with a _data method filling the columns that the test of the same name fetches.
 * Rows are named by strings, "groceries" for a category, "groceries/bakery" for a subcategory and
 * the identifier for a custom category. The two shared custom categories are built once, so an
 * identifier put in a data row is still the right one when the test builds its picker.
 */
#include "localization/L10n.h"
#include "model/TransactionCategory.h"
#include "sheets/MacCategoryPicker.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Each call makes a new UUID, so two calls with the same name give two different categories. The
// checkmark test uses this to get a selection that no list contains.
CustomCategory custom(const QString &name)
{
    CustomCategory category;
    category.id = QUuid::createUuid();
    category.name = name;
    category.iconName = QStringLiteral("star");
    category.colorHex = QStringLiteral("#FF8800");
    return category;
}

// Static, so that the data methods and the tests see one identifier; a fresh category per call
// would never match the row a _data method expects.
const CustomCategory &hobby()
{
    static const CustomCategory category = custom(QStringLiteral("Hobby Club"));
    return category;
}

const CustomCategory &cafe()
{
    static const CustomCategory category = custom(QStringLiteral("Café Noir"));
    return category;
}

// The number of built-in rows with no search: one for each category plus one for each of its
// subcategories. Custom categories and their header are not counted.
int allRows()
{
    int rows = 0;
    for (TransactionCategory category : allCases<TransactionCategory>())
        rows += 1 + int(subcategories(category).size());
    return rows;
}

} // namespace

class TestMacCategoryPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        // The rows expected at the top of the list, in this order; count is the length of the
        // whole list. An empty list here leaves only the count to check.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("count");
        QTest::newRow("only a subcategory matches") << QStringLiteral("bakery")
                                                    << QStringList{"groceries", "groceries/bakery"} << 2;
        // Tabs and spaces around the text are dropped and case is ignored. The match is on the
        // category itself, so its five subcategories stay listed although their own names need not
        // match: 1 + 5 = 6 rows.
        QTest::newRow("the category's name keeps every subcategory")
            << QStringLiteral(" \tGROCERIES\t ")
            << QStringList{"groceries", "groceries/supermarket", "groceries/bakery", "groceries/butcher",
                           "groceries/market", "groceries/homeDelivery"}
            << 6;
        QTest::newRow("custom name") << QStringLiteral("hobby")
                                     << QStringList{hobby().identifier()} << 1;
        // Case is ignored but accents count: "café noir" finds Café Noir, while "cafe noir" in the
        // next row finds nothing.
        QTest::newRow("no accent does not match one") << QStringLiteral("café noir")
                                                      << QStringList{cafe().identifier()} << 1;
        QTest::newRow("accent as written") << QStringLiteral("cafe noir") << QStringList{} << 0;
        // "homeDelivery" is part of the row string groceries/homeDelivery, yet typing it finds
        // nothing, because the search does not look at these strings.
        QTest::newRow("raw values are not searched") << QStringLiteral("homeDelivery") << QStringList{} << 0;
        // Two more than the built-in rows, for the two custom categories that search() passes to
        // the picker.
        QTest::newRow("spaces only list everything") << QStringLiteral("   ") << QStringList{} << allRows() + 2;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(int, count);
        MacCategoryPicker picker({hobby(), cafe()}, std::nullopt);
        picker.searchField()->setText(text);
        // The picker is never shown here, so isVisible() would be false for each child;
        // isVisibleTo() asks whether the button would show along with the picker. Text of spaces
        // alone still counts as text to clear.
        QCOMPARE(picker.clearButton()->isVisibleTo(&picker), !text.isEmpty());
        const QStringList listed = picker.listedRows();
        QCOMPARE(listed.size(), count);
        for (const QString &row : rows)
            QVERIFY2(listed.contains(row), qPrintable(row));
        // The loop above names a missing row when it fails; this one also holds the expected rows
        // to their order and to the top of the list.
        if (!rows.isEmpty())
            QCOMPARE(listed.mid(0, rows.size()), rows);
        // results() is the list only while something matches; otherwise another widget of another
        // height takes its place. The sheet's width stays the same in both cases.
        QCOMPARE(picker.results() == picker.list(), count > 0);
        QCOMPARE(picker.results()->height(), count > 0 ? MacCategoryPicker::listHeight
                                                       : MacCategoryPicker::unavailableHeight);
        QCOMPARE(picker.width(), MacCategoryPicker::sheetWidth);
    }

    void fullListShape()
    {
        MacCategoryPicker plain({}, std::nullopt);
        const QStringList rows = plain.listedRows();
        QCOMPARE(rows.size(), allRows());
        QCOMPARE(rows.first(), QStringLiteral("groceries"));
        for (const QString &row : rows)
            QVERIFY(!row.endsWith(QStringLiteral("/kids")));
        // No custom categories: no header.
        QVERIFY(plain.list()->findItems(L10n::custom_categories(), Qt::MatchExactly).isEmpty());

        MacCategoryPicker withCustom({hobby()}, std::nullopt);
        // The header takes item 0 of the list widget but is no listed row, so with custom
        // categories an item's index and its index in listedRows() differ.
        QCOMPARE(withCustom.list()->item(0)->text(), L10n::custom_categories());
        QCOMPARE(withCustom.listedRows().first(), hobby().identifier());
    }

    void checkmark_data()
    {
        QTest::addColumn<std::optional<AnyCategory>>("selection");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("none") << std::optional<AnyCategory>() << QStringList{};
        QTest::newRow("built-in") << std::optional<AnyCategory>(AnyCategory::builtIn(TransactionCategory::groceries))
                                  << QStringList{"groceries"};
        QTest::newRow("listed custom") << std::optional<AnyCategory>(AnyCategory::custom(hobby()))
                                       << QStringList{hobby().identifier()};
        // This category has an id of its own and is not handed to the picker, so no row may be
        // checked for it.
        QTest::newRow("unlisted custom") << std::optional<AnyCategory>(AnyCategory::custom(custom(QStringLiteral("Gone"))))
                                         << QStringList{};
    }

    void checkmark()
    {
        QFETCH(std::optional<AnyCategory>, selection);
        QFETCH(QStringList, checked);
        MacCategoryPicker picker({hobby()}, selection);
        QCOMPARE(picker.checkedRows(), checked);
    }

    void picksAndCloses_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subcategory");
        QTest::newRow("category") << QStringLiteral("groceries") << QStringLiteral("groceries") << QString();
        QTest::newRow("subcategory") << QStringLiteral("groceries/bakery") << QStringLiteral("groceries")
                                     << QStringLiteral("bakery");
        QTest::newRow("custom") << hobby().identifier() << hobby().identifier() << QString();
    }

    void picksAndCloses()
    {
        QFETCH(QString, row);
        QFETCH(QString, category);
        QFETCH(QString, subcategory);
        MacCategoryPicker picker({hobby()}, std::nullopt);
        // Each pick is kept as "category|subcategory", with nothing after the bar when no
        // subcategory was picked. Comparing the whole list also shows that picked was signalled
        // exactly once.
        QStringList picks;
        connect(&picker, &MacCategoryPicker::picked, this,
                [&picks](const AnyCategory &category, const std::optional<TransactionSubcategory> &sub) {
                    picks.append(category.rawValue() + QLatin1Char('|') + (sub ? rawValue(*sub) : QString()));
                });
        picker.open();
        // A search is typed and then cleared with select all and Backspace, so the pick is made
        // after the list was filtered and filled again. "bak" alone would leave out the custom
        // row.
        QTest::keyClicks(picker.searchField(), QStringLiteral("bak"));
        QTest::keyClick(picker.searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(picker.searchField(), Qt::Key_Backspace);
        QVERIFY(picker.pick(row));
        QCOMPARE(picks, QStringList{category + QLatin1Char('|') + subcategory});
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QVERIFY(!picker.isVisible());
    }

    // From the search field: Down moves into the list, Return picks there (or, still in
    // the field, the first row the search matches). A category listed only for its
    // matching subcategory is passed over.
    void theSearchFieldHandsKeysToTheList_data()
    {
        // How many times Down is pressed before Return; 0 sends Return to the search field itself.
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("picked");
        QTest::newRow("Return in the field") << QStringLiteral("bak") << 0 << QStringLiteral("groceries|bakery");
        QTest::newRow("Down, Return") << QStringLiteral("bak") << 1 << QStringLiteral("groceries|bakery");
        QTest::newRow("coffee: Down, Return") << QStringLiteral("coffee") << 1 << QStringLiteral("restaurants|coffee");
        // Here the category's own name matches, so the category is picked and nothing follows the
        // bar. With "bak" it is listed only as the parent of bakery, and the pick goes to the
        // subcategory.
        QTest::newRow("a category matching itself") << QStringLiteral("grocer") << 1 << QStringLiteral("groceries|");
        QTest::newRow("Down past the custom header") << QStringLiteral("hob") << 1 << hobby().identifier() + u'|';
    }
    void theSearchFieldHandsKeysToTheList()
    {
        QFETCH(QString, search);
        QFETCH(int, downs);
        QFETCH(QString, picked);
        MacCategoryPicker picker({hobby()}, std::nullopt);
        QStringList picks;
        connect(&picker, &MacCategoryPicker::picked, this,
                [&picks](const AnyCategory &category, const std::optional<TransactionSubcategory> &sub) {
                    picks.append(category.rawValue() + QLatin1Char('|') + (sub ? rawValue(*sub) : QString()));
                });
        picker.open();
        // QApplication::focusWidget() is null while the application has no active window, and the
        // loop below relies on it to see where Down moved the focus.
        QApplication::setActiveWindow(&picker);
        picker.searchField()->setFocus();
        QTest::keyClicks(picker.searchField(), search);
        QWidget *target = picker.searchField();
        // QTest::keyClick sends to the widget it is given, not to the one with focus, so the
        // target has to follow the focus by hand after each Down.
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(target, Qt::Key_Down);
            target = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        }
        if (downs > 0)
            QCOMPARE(target, static_cast<QWidget *>(picker.list()));
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(picks, QStringList{picked});
        QVERIFY(!picker.isVisible());
    }

    // A subcategory row is marked as one, not with a chevron that promises more rows.
    void subcategoryRowsCarryNoChevron()
    {
        MacCategoryPicker picker({}, std::nullopt);
        // Reduced to the alpha channel, so that the shapes are compared and a difference in tint
        // alone does not make two icons differ.
        const QImage chevron = SymbolIcons::icon(u"chevron.right").pixmap(18, 18).toImage().convertToFormat(QImage::Format_Alpha8);
        int subRows = 0;
        for (int i = 0; i < picker.list()->count(); ++i) {
            QListWidgetItem *item = picker.list()->item(i);
            // Item and row indexes can be matched here because the picker has no custom categories
            // and so no header in front. value() gives an empty string past the end, which is
            // skipped as well.
            if (!picker.listedRows().value(i).contains(u'/'))
                continue;
            ++subRows;
            const QImage drawn = item->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_Alpha8);
            QVERIFY2(drawn != chevron, qPrintable(item->text()));
        }
        // Keeps the test from passing without having compared anything, as it would if no row were
        // recognised as a subcategory.
        QVERIFY(subRows > 100);
    }

    void escapeClosesWithoutAPick()
    {
        MacCategoryPicker picker({}, std::nullopt);
        int picks = 0;
        connect(&picker, &MacCategoryPicker::picked, this, [&picks] { ++picks; });
        picker.open();
        QVERIFY(picker.isVisible());
        QTest::keyClick(picker.searchField(), Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
        // Rejected is 0, which is also a dialog's result before it closes, so the visibility check
        // above is what shows that Escape closed it.
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        QCOMPARE(picks, 0);
    }

    // Beside what it was asked from: left of it, else right, else below; inside the screen.
    void opensBeside_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("at");
        // The positions assume a sheet of 420 by 460 and a gap of 8. Left of x = 900 gives 900 - 8
        // - 420 = 472, which fits; left of 100 would give -328, so the right side is used. With a
        // screen 800 wide and the anchor at 200, the right side would end at 508 + 420 = 928, so
        // the sheet goes below, at y = 136.
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("room on the left") << QRect(900, 100, 300, 28) << screen << QPoint(900 - 8 - 420, 100);
        QTest::newRow("no room on the left") << QRect(100, 100, 300, 28) << screen << QPoint(100 + 300 + 8, 100);
        QTest::newRow("no room beside") << QRect(200, 100, 300, 28) << QRect(0, 0, 800, 1080) << QPoint(200, 100 + 28 + 8);
        // From y = 900 the sheet would end at 1360, so it moves up to 1080 - 460 = 620 and keeps
        // its place on the left.
        QTest::newRow("near the bottom") << QRect(900, 900, 300, 28) << screen << QPoint(900 - 8 - 420, 1080 - 460);
        // The screen starts at x = 1920, so the limits have to come from the screen's own edges
        // and not from 0.
        QTest::newRow("second screen") << QRect(2900, 100, 300, 28) << QRect(1920, 0, 1920, 1080)
                                       << QPoint(2900 - 8 - 420, 100);
    }
    void opensBeside()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, screen);
        QFETCH(QPoint, at);
        QCOMPARE(MacCategoryPicker::besidePosition(anchor, QSize(420, 460), screen), at);
    }
};

QTEST_MAIN(TestMacCategoryPicker)
#include "tst_MacCategoryPicker.moc"
