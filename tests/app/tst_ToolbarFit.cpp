/*
 * Checks that a toolbar short of width turns its buttons into icons in a set order before one of
 * them disappears, and that the texts near it stay whole. One test drives a bare QToolBar with a
 * ToolbarFit on it; the others open the application's main window in several languages and measure
 * it with cutTexts() and cutCells(), which return one description for each text that is too wide.
 * init() runs before every data row and cleanup() after it, because the standard settings, the
 * clock and the default locale are shared by the whole process.
 */
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "ledger/MacTransactionTable.h"
#include "ledger/TransactionTableModel.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionCategory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "scope/WindowSelection.h"
#include "sections/transactions/MacTransactionsView.h"
#include "shell/MacMainWindow.h"
#include "shell/MacRootView.h"
#include "shell/ShellServices.h"
#include "shell/TillwiseApp.h"
#include "shell/ToolbarFit.h"
#include "stores/TransactionStore.h"
#include "widgets/MacCategoryChip.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// What a user would see cut in `root`: a one-line label, a button or a list box narrower
// than its text needs.
QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Visibility is asked relative to the window, so a label counts even while the window
        // itself is not shown. Wrapping labels are skipped because they can take more lines
        // instead of more width.
        if (!label->isVisibleTo(root->window()) || label->wordWrap() || label->text().isEmpty())
            continue;
        if (label->width() < label->sizeHint().width())
            cut << QStringLiteral("label \"%1\": %2 < %3").arg(label->text()).arg(label->width()).arg(label->sizeHint().width());
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root->window()) || button->text().isEmpty())
            continue;
        // A tool button that shows its icon alone still returns its text(), though it draws none
        // of it, so there is nothing to cut.
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        if (button->width() < button->sizeHint().width())
            cut << QStringLiteral("button \"%1\": %2 < %3").arg(button->text()).arg(button->width()).arg(button->sizeHint().width());
    }
    for (QComboBox *box : root->findChildren<QComboBox *>()) {
        if (!box->isVisibleTo(root->window()))
            continue;
        const QFontMetrics metrics(box->font());
        // The text chosen now is what counts, not the widest item of the list. A text 100 pixels
        // wide asks for a box of at least 124.
        if (box->width() < metrics.horizontalAdvance(box->currentText()) + 24)
            cut << QStringLiteral("list box \"%1\": %2").arg(box->currentText()).arg(box->width());
    }
    return cut;
}

// The texts of the table's rows that do not fit their cells although the table had room.
QStringList cutCells(MacTransactionTable *table)
{
    QStringList cut;
    QTableView *view = table->view();
    const QHeaderView *columns = view->horizontalHeader();
    TransactionTableModel *model = table->model();
    int total = 0;
    for (int c = 0; c < TransactionTableModel::columnCount_; ++c)
        total += columns->sectionSize(c);
    // Columns that together exceed the viewport push the last ones out of sight, even if each cell
    // holds its own text.
    if (total > view->viewport()->width())
        cut << QStringLiteral("the columns (%1) are wider than the table (%2)").arg(total).arg(view->viewport()->width());
    // The same space Qt's item delegate keeps beside a text: the focus frame margin plus one
    // pixel, on both sides. With a style metric of 2 that makes 6 pixels.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QFontMetrics metrics(view->font());
    // True once the counterparty column has shrunk to its minimum and has no more width to give to
    // the category column.
    const bool counterpartyAtLeast = columns->sectionSize(TransactionTableModel::counterpartyColumn)
        <= MacTransactionTable::columnWidths[TransactionTableModel::counterpartyColumn].minimum;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Dates and amounts must fit whatever the other columns do, so these two get no exemption
        // for a counterparty at its minimum.
        for (const int column : {int(TransactionTableModel::dateColumn), int(TransactionTableModel::amountColumn)}) {
            const QString text = model->index(row, column).data().toString();
            if (metrics.horizontalAdvance(text) + margin > columns->sectionSize(column))
                cut << QStringLiteral("cell \"%1\"").arg(text);
        }
        const QModelIndex chip = model->index(row, TransactionTableModel::categoryColumn);
        if (!chip.data(TransactionTableModel::chipColorRole).isValid())
            continue;
        // A chip is wider than its text, so its need comes from the chip's own size calculation
        // plus the margins of the cell, not from font metrics alone.
        const int need = MacCategoryChip::chipSize(chip.data().toString(), view->font()).width()
            + MacTransactionTable::chipCellMargins;
        // Cut only where the counterparty has given up all it can.
        if (need > columns->sectionSize(TransactionTableModel::categoryColumn) && !counterpartyAtLeast)
            cut << QStringLiteral("chip \"%1\": %2 < %3")
                       .arg(chip.data().toString())
                       .arg(columns->sectionSize(TransactionTableModel::categoryColumn))
                       .arg(need);
    }
    return cut;
}

} // namespace

class TestToolbarFit : public QObject
{
    Q_OBJECT

private:
    // Owned here, while SettingsStore::setStandard() gets the bare pointer, so the object has to
    // live until cleanup() has withdrawn it.
    std::unique_ptr<SettingsStore> m_settings;

private Q_SLOTS:
    void init()
    {
        // Starting from an empty folder keeps the rows and settings saved by one data row out of
        // the next, which would otherwise find them in its table.
        QDir(ModelContainerFactory::dataFolder()).removeRecursively();
        QDir().mkpath(ModelContainerFactory::dataFolder());
        m_settings = std::make_unique<SettingsStore>(
            QDir(ModelContainerFactory::dataFolder()).filePath(QStringLiteral("settings.json")));
        SettingsStore::setStandard(m_settings.get());
        // The day is fixed in the month in which transactionsAtTheSmallestWindow() dates its rows,
        // 16 to 30 May 2025, so the outcome does not hang on the day of the run.
        Clock::setFixed(QDateTime(QDate(2025, 5, 28), QTime(10, 0)));
    }
    void cleanup()
    {
        // The shared pointer is cleared before the store is destroyed; the other order would leave
        // it dangling for a moment.
        SettingsStore::setStandard(nullptr);
        m_settings.reset();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        Clock::reset();
    }

    // A bare toolbar: its buttons drop their text in the order given, and only as many as
    // the width asks; none goes behind the extension button.
    void shortensBeforeHiding_data()
    {
        // A width above zero is taken as it is; any other is added to the width the toolbar needs
        // with every text shown.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("shortened");
        QTest::newRow("wide") << 2000 << 0;
        QTest::newRow("a little short") << -40 << 1;
        QTest::newRow("narrow") << 200 << 3;
    }
    void shortensBeforeHiding()
    {
        QFETCH(int, width);
        QFETCH(int, shortened);
        QWidget window;
        auto *bar = new QToolBar(&window);
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QPixmap square(16, 16);
        square.fill(Qt::darkBlue);
        QList<QAction *> actions;
        for (const char *text : {"Rekeninguittreksel importeren", "Nieuwe transactie", "Inspector"}) {
            QAction *action = bar->addAction(QIcon(square), QString::fromUtf8(text));
            action->setToolTip(QString::fromUtf8(text));
            actions << action;
        }
        // The order of shortening differs from the order on the bar: "Nieuwe transactie" goes
        // first, then "Inspector", and the import button last.
        auto *fit = new ToolbarFit(bar, {actions[1], actions[2], actions[0]});
        window.show();
        // The window has no layout, so the bar keeps whatever size it is given here, even one
        // wider than the window.
        bar->resize(2000, bar->sizeHint().height());
        QCoreApplication::processEvents();
        // Measured while there is room for every text; after a button has been shortened the hint
        // would be smaller and "a little short" would start from the wrong width.
        const int full = bar->sizeHint().width();
        // With a full width of 420, the row with -40 gives a bar of 380, and the row with 200
        // gives exactly 200.
        bar->resize(width > 0 ? width : full + width, bar->height());
        QCoreApplication::processEvents();
        QCOMPARE(fit->shortened().size(), shortened);
        // Not just the number but the order counts: the shortened buttons must be the first ones
        // of the given list, so one shortened button means actions[1] and no other.
        QCOMPARE(fit->shortened(), (QList<QAction *>{actions[1], actions[2], actions[0]}.mid(0, shortened)));
        for (QAction *action : actions) {
            QWidget *button = bar->widgetForAction(action);
            // Every button has to lie wholly inside the bar, and its tooltip must hold the full
            // text, since an icon alone no longer shows it.
            QVERIFY2(button->isVisible() && bar->rect().contains(button->geometry()), qPrintable(action->text()));
            QVERIFY(action->toolTip().contains(action->text()));
        }
        // This is the object name Qt itself gives to the button that unfolds actions without room.
        // It may be absent, which is as good as hidden.
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!extension || !extension->isVisible());
        // Room again: the text comes back.
        bar->resize(2000, bar->height());
        QCoreApplication::processEvents();
        QVERIFY(fit->shortened().isEmpty());
    }

    // The journal, where the window opens: at the first size of a window on a 1400 x 900
    // screen "New Transaction" keeps its label in every language, and at the smallest
    // window "Uncategorised only", whose icon alone says little, keeps its own; buttons
    // whose icon says what they do drop their text before it.
    void theLabelsThatMatterStay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("kept");
        // Actions are looked up by object name, which stays the same in each language while their
        // texts change.
        const QStringList both{QStringLiteral("action.toolbarNewTransaction"), QStringLiteral("action.uncategorizedOnly")};
        for (const char *language : {"en_GB", "nl_BE", "fr_BE"}) {
            QTest::addRow("%s, first size", language) << QString::fromLatin1(language) << QSize(1400, 900) << both;
            QTest::addRow("%s, smallest", language) << QString::fromLatin1(language) << QSize(1100, 700) << both;
        }
    }
    void theLabelsThatMatterStay()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QStringList, kept);
        // Set before the application and its window are built, so that their texts are made in
        // this language from the start.
        QLocale::setDefault(QLocale(language));
        ShellServices services;
        TillwiseApp app(*m_settings, {QStringLiteral("tillwise")}, services);
        MacMainWindow *window = app.openWindow();
        // The test owns the window. Declared after app, the owner is destroyed first, so the
        // window goes before the application object it came from.
        std::unique_ptr<MacMainWindow> owner(window);
        window->rootView()->startUp();
        window->show();
        window->resize(size);
        // Runs the event loop for a moment so that pending layout and resize events are handled
        // before anything is measured.
        QTest::qWait(50);
        // If the contents forced a larger minimum, the window would refuse this size and the
        // checks below would measure a roomier toolbar than intended.
        QCOMPARE(window->size(), size);
        auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        QVERIFY(toolBar);
        for (const QString &name : kept) {
            auto *action = toolBar->findChild<QAction *>(name);
            QVERIFY(action);
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
            QVERIFY(button && button->isVisible());
            QVERIFY2(button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon, qPrintable(name));
        }
        const QStringList cut = cutTexts(toolBar);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // The transactions section at the window's smallest size: every action of the
    // toolbar in sight, no text cut while its space would hold it.
    void transactionsAtTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<bool>("dateRange");
        for (const char *language : {"en_GB", "nl_BE", "fr_BE", "de_BE"}) {
            QTest::addRow("%s", language) << QString::fromLatin1(language) << false << false;
            QTest::addRow("%s, a row selected", language) << QString::fromLatin1(language) << true << false;
            QTest::addRow("%s, a row selected, a date range", language) << QString::fromLatin1(language) << true << true;
        }
    }
    void transactionsAtTheSmallestWindow()
    {
        QFETCH(QString, language);
        QFETCH(bool, rowSelected);
        QFETCH(bool, dateRange);
        QLocale::setDefault(QLocale(language));
        ShellServices services;
        TillwiseApp app(*m_settings, {QStringLiteral("tillwise")}, services);
        MacMainWindow *window = app.openWindow();
        std::unique_ptr<MacMainWindow> owner(window);
        MacRootView *root = window->rootView();
        root->startUp();
        TransactionStore &store = *root->store();

        // One row of every built-in category in the second half of May, with long names and
        // large amounts.
        ModelContext &context = store.modelContext();
        // Will hold the id of the row whose category name is widest in this language, the hardest
        // one to show when it is selected.
        QUuid longest;
        int longestWidth = 0;
        int day = 0;
        for (TransactionCategory category : allCases<TransactionCategory>()) {
            auto row = std::make_shared<TransactionEntity>();
            // The remainder keeps the days from 16 to 30 May however many categories there are:
            // the fifteenth row falls on the 30th and the sixteenth on the 16th again.
            const QDateTime date(QDate(2025, 5, 16 + (day++ % 15)), QTime(9, 0));
            row->setDate(date);
            row->setAmount(*Decimal::parse(QStringLiteral("-12345.67")));
            row->setTransactionDescription(QStringLiteral("Betaling Bancontact Brasserie De Gouden Leeuw Leuven ") + rawValue(category));
            row->setCounterparty(QStringLiteral("Brasserie De Gouden Leeuw Leuven"));
            row->setCurrency(QStringLiteral("EUR"));
            row->setCategoryRawValue(rawValue(category));
            context.insert(row);
            const int width = QFontMetrics(window->font()).horizontalAdvance(L10n::categoryName(rawValue(category)));
            if (width > longestWidth) {
                longestWidth = width;
                longest = row->id();
            }
        }
        QVERIFY(context.save().ok());
        // The rows went straight into the model context, not through the store, so the store is
        // told to drop what it holds before the window reads from it.
        store.invalidateCaches();

        window->show();
        window->resize(window->minimumSize());
        QCOMPARE(window->size(), QSize(1100, 700));
        root->setSection(MacSection::transactions);
        if (dateRange) {
            root->scope().setStartDate(QDateTime(QDate(2025, 5, 16), QTime(0, 0)));
            root->scope().setEndDate(QDateTime(QDate(2025, 5, 30), QTime(0, 0)));
        }
        if (rowSelected)
            root->selection().setIds({longest});
        QTest::qWait(50);
        // The inspector must be open exactly when a row is selected. It takes width from the
        // table, so this confirms which of the two layouts is measured.
        QCOMPARE(root->isInspectorShown(), rowSelected);

        auto *section = qobject_cast<MacTransactionsView *>(root->sectionView());
        QVERIFY(section);
        // An empty table would let cutCells() pass without having measured a single cell.
        QVERIFY(section->table()->model()->rowCount() > 0);

        auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        QVERIFY(toolBar);
        auto *extension = toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY2(!extension || !extension->isVisible(), "an action went behind the toolbar's extension button");
        for (QAction *action : toolBar->actions()) {
            if (!action->isVisible())
                continue;
            QWidget *widget = toolBar->widgetForAction(action);
            QVERIFY2(widget && widget->isVisible(), qPrintable(action->text()));
            QVERIFY2(toolBar->rect().contains(widget->geometry()), qPrintable(action->text()));
            // A button reduced to its icon must still name its action in the tooltip.
            if (auto *button = qobject_cast<QToolButton *>(widget);
                button && button->toolButtonStyle() == Qt::ToolButtonIconOnly && !action->text().isEmpty())
                QVERIFY2(action->toolTip().contains(action->text()), qPrintable(action->toolTip()));
        }
        // The section's four actions are all there.
        for (const QString &name : {QStringLiteral("action.toolbarImport"), QStringLiteral("action.toolbarNewTransaction"),
                                    QStringLiteral("action.toggleInspector"), QStringLiteral("action.uncategorizedOnly")}) {
            // The loop above skips hidden actions, so an action missing altogether would go
            // unnoticed there; here each one is asked for by name.
            QAction *action = toolBar->findChild<QAction *>(name);
            QVERIFY2(action && action->isVisible() && toolBar->widgetForAction(action)->isVisible(), qPrintable(name));
        }

        // The three lists are joined before the check, so one failure reports every cut text found
        // at once.
        const QStringList cut = cutTexts(toolBar) + cutTexts(section) + cutCells(section->table());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

// Creates the QApplication that widgets need, then runs the slots. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestToolbarFit)
#include "tst_ToolbarFit.moc"
