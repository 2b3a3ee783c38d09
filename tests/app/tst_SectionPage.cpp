/*
 * Runs the whole application over demonstration data and inspects its real widgets. One window is
 * opened before the first test and shared by all rows, which switch its section, size and
 * language; rows therefore depend on each row closing what it opened. One test gathers scroll
 * areas that accept the Tab key, in the sections, two sheets and the settings dialog. The other
 * lays out each section and passes it to a helper that measures scroll bars, right edges and label
 * texts. Both collect their findings as text and fail once at the end, so one run names each
 * offender of a row.
 */
#include "core/SettingsStore.h"
#include "data/ScreenshotDemo.h"
#include "shell/CommandCenter.h"
#include "shell/MacMainWindow.h"
#include "shell/MacSettingsDialog.h"
#include "shell/MacRootView.h"
#include "shell/MacSection.h"
#include "shell/TillwiseApp.h"
#include "widgets/OneLineLabel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>

namespace {

// Alternates event handling with short sleeps, so that timers and work queued by earlier events
// get their turn as well. The default 40 rounds take at least 400 ms, 5 rounds at least 50 ms.
void settle(int rounds = 40)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

bool insideItemView(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}

// The nearest scroll area's viewport above `widget` within `top`, or `top` itself; none
// for a part of the scroll area itself (its bars' frame).
const QWidget *clipOf(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(w))
            return area->viewport()->isAncestorOf(widget) ? area->viewport() : nullptr;
    return top;
}

// What does not fit in the section as laid out now: a scroll area that needs a horizontal
// bar, a widget whose right edge lies beyond what shows it, a label whose one line is
// wider than the label, a wrapping label shorter than its lines.
QStringList unfit(const QWidget *section)
{
    QStringList found;
    // Builds the label for a finding: class, object name if there is one, and for a label the
    // first 60 characters of its text.
    auto name = [](const QWidget *w) {
        QString text = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            text += u' ' + w->objectName();
        if (const auto *label = qobject_cast<const QLabel *>(w))
            text += QStringLiteral(" \"") + label->text().left(60) + u'"';
        return text;
    };
    for (const QScrollArea *area : section->findChildren<QScrollArea *>()) {
        // Visibility is asked relative to the section, so pages hidden inside it are passed over
        // whatever the state of the window.
        if (!area->isVisibleTo(section) || !area->widget())
            continue;
        if (area->horizontalScrollBar()->isVisibleTo(area) && area->horizontalScrollBar()->maximum() > 0)
            found.append(QStringLiteral("horizontal scroll bar: ") + name(area) + QStringLiteral(" content ")
                         + QString::number(area->widget()->minimumSizeHint().width()) + QStringLiteral(" in ")
                         + QString::number(area->viewport()->width()));
    }
    for (const QWidget *widget : section->findChildren<QWidget *>()) {
        // Widgets inside an item view are left out because the view scrolls and clips its own
        // contents, and a widget without width or height shows nothing that could be cut.
        if (!widget->isVisibleTo(section) || widget->width() <= 0 || widget->height() <= 0
            || insideItemView(widget, section) || qobject_cast<const QScrollBar *>(widget))
            continue;
        const QWidget *clip = clipOf(widget, section);
        if (!clip)
            continue;
        // The right edge is translated to the coordinates of the clipping widget, so that nested
        // containers and the scroll offset are counted in.
        const int right = widget->mapTo(clip, QPoint(widget->width(), 0)).x();
        // One pixel of slack absorbs rounding: in a clip 400 wide, an edge at 401 passes and one
        // at 402 is reported.
        if (right > clip->width() + 1)
            found.append(name(widget) + QStringLiteral(": right edge ") + QString::number(right)
                         + QStringLiteral(" beyond ") + QString::number(clip->width()));
        const auto *label = qobject_cast<const QLabel *>(widget);
        // Font metrics would count the markup of a rich text as if it were visible characters, so
        // such labels are not measured. With automatic format the text itself decides, by the same
        // test Qt offers for it.
        if (!label || label->text().isEmpty() || qobject_cast<const OneLineLabel *>(label)
            || label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        if (label->wordWrap()) {
            // A wrapping label adapts to its width, so only its height can fall short: needing 32
            // pixels in a height of 30 is reported, needing 31 is not.
            if (label->height() + 1 < label->heightForWidth(label->width()))
                found.append(name(label) + QStringLiteral(": ") + QString::number(label->heightForWidth(label->width()))
                             + QStringLiteral(" high in ") + QString::number(label->height()));
            continue;
        }
        const QMargins margins = label->contentsMargins();
        // Space left for text once margins and picture are taken off. The picture's width is in
        // device pixels and is divided by its ratio: a label 100 wide with margin 2 and a 32 pixel
        // picture at ratio 2 leaves 100 - 4 - 16 = 80.
        const int room = label->width() - margins.left() - margins.right() - 2 * label->margin()
            - (label->pixmap().isNull() ? 0 : label->pixmap().width() / label->pixmap().devicePixelRatio());
        int needed = 0;
        // Explicit line breaks are kept without word wrap, so the longest single line sets the
        // width needed.
        for (const QString &line : label->text().split(u'\n'))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
        if (needed > room + 1)
            found.append(name(label) + QStringLiteral(": ") + QString::number(needed) + QStringLiteral(" wide in ")
                         + QString::number(room));
    }
    return found;
}

} // namespace

// Every section laid out in the smallest window and at 1280 × 800, in each language,
// over the demonstration ledger: nothing needs a horizontal scroll bar, and no label or
// amount is cut.
class TestSectionPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TillwiseApp> m_app;
    // Becomes null by itself if the window is destroyed elsewhere, so the delete at the end can't
    // hit a dead pointer.
    QPointer<MacMainWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        QStringList demo = ScreenshotDemo::launchArguments();
        // An argument list starts with the program name, which the demonstration arguments lack.
        demo.prepend(QStringLiteral("tillwise"));
        // The demonstration is installed before the application object exists, and both receive
        // the same arguments.
        ScreenshotDemo::installForLaunch(demo);
        m_app = std::make_unique<TillwiseApp>(SettingsStore::standard(), demo);
        m_window = m_app->openWindow();
        QVERIFY(m_window && m_window->rootView());
        m_window->rootView()->startUp();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
        settle();
    }
    void cleanupTestCase()
    {
        // The window goes before the application that opened it. Deleting null does nothing, which
        // covers a set-up that stopped before a window was made.
        delete m_window.data();
        m_app.reset();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    }

    // Tab goes from control to control: no scroll area takes a stop of its own, which
    // would hold the keyboard on nothing visible.
    void noScrollAreaIsATabStop_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("sheet");
        for (MacSection section : allCases<MacSection>())
            QTest::newRow(qPrintable(rawValue(section))) << int(section) << QString();
        // The sheets need a section behind them: the journal for quick entry and the data section
        // for erasing.
        QTest::newRow("quick entry") << int(MacSection::journal) << QStringLiteral("quickEntry");
        QTest::newRow("erase") << int(MacSection::data) << QStringLiteral("erase");
        QTest::newRow("settings") << int(MacSection::journal) << QStringLiteral("settings");
    }
    void noScrollAreaIsATabStop()
    {
        QFETCH(int, section);
        QFETCH(QString, sheet);
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        MacRootView *root = m_window->rootView();
        root->setSection(MacSection(section));
        settle(5);
        // The settings dialog is created here but not shown, and it goes away with this pointer at
        // the end of the row.
        std::unique_ptr<QWidget> settings;
        if (sheet == u"quickEntry")
            CommandCenter::instance().requestQuickEntry(m_window);
        else if (sheet == u"erase")
            CommandCenter::instance().requestErase(m_window);
        else if (sheet == u"settings")
            settings = std::make_unique<MacSettingsDialog>(SettingsStore::standard(), m_app->services());
        settle(5);
        QStringList stops;
        for (const QAbstractScrollArea *area : m_window->findChildren<QAbstractScrollArea *>()) {
            if (qobject_cast<const QAbstractItemView *>(area) || qobject_cast<const QTextEdit *>(area)
                || qobject_cast<const QPlainTextEdit *>(area))
                continue;  // a list or a text takes the keyboard for its own keys
            // The Tab bit is also part of the strong and wheel focus policies, so testing the bit
            // catches those too, where comparing for equality would miss them.
            if (area->isVisible() && (area->focusPolicy() & Qt::TabFocus))
                stops.append(QString::fromLatin1(area->metaObject()->className()) + u' ' + area->objectName() + QStringLiteral(" in ")
                             + QString::fromLatin1(area->parentWidget()->metaObject()->className()));
        }
        // Since the dialog is not shown, only the focus policy is tested here; a visibility test
        // would pass over each of its areas.
        if (settings)
            for (const QScrollArea *area : settings->findChildren<QScrollArea *>())
                if (area->focusPolicy() & Qt::TabFocus)
                    stops.append(QStringLiteral("QScrollArea in the settings window"));
        // The sheet is closed before the verdict, because a failed check returns at once and would
        // leave it open for the next row.
        if (QDialog *open = root->openSheet())
            open->reject();
        settle(5);
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(QStringLiteral(", "))));
    }

    void everySectionFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("section");
        // Four languages times two sizes gives eight rows per section, each named after its own
        // combination so a failure says where to look.
        for (const char *language : {"en_GB", "nl_BE", "fr_BE", "de_BE"})
            for (const QSize size : {QSize(1100, 700), QSize(1280, 800)})
                for (MacSection section : allCases<MacSection>())
                    QTest::addRow("%s %dx%d %s", language, size.width(), size.height(), qPrintable(rawValue(section)))
                        << QString::fromLatin1(language) << size << int(section);
    }
    void everySectionFits()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, section);
        // Set before the section is built, since texts fetched earlier would still be in the
        // language of the previous row.
        QLocale::setDefault(QLocale(language));
        MacRootView *root = m_window->rootView();
        // Made afresh, in the language of the row.
        root->setSection(MacSection(section) == MacSection::journal ? MacSection::data : MacSection::journal);
        // The new size is applied while another section is showing, so the section under test is
        // laid out in it from the start. The journal is reached by way of the data section, the
        // others by way of the journal.
        m_window->resize(size);
        root->setSection(MacSection(section));
        settle();
        QWidget *view = root->sectionView();
        QVERIFY(view);
        const QStringList found = unfit(view);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestSectionPage)
#include "tst_SectionPage.moc"
