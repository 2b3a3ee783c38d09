/*
 * Sends synthetic wheel events to form controls and checks who gets them: a control without the
 * focus must keep its value and let the form scroll, a focused one takes the turn itself. The
 * first tests build small forms by hand, one protected and one not; the last builds real views
 * over a seeded ledger fixture and looks for controls left unguarded. All of them go through the
 * same helpers: valueOf() reads a control before and after turnWheel(), so a change shows as two
 * differing variants. Windows must be shown, and active where focus matters, before a turn means
 * anything.
 */
#include "LedgerViewTesting.h"

#include "core/Clock.h"
#include "import/DetectedColumn.h"
#include "sections/entities/MacEntityWizard.h"
#include "sections/fire/MacFIREView.h"
#include "sections/journal/MacJournalView.h"
#include "sections/whatIf/MacWhatIfView.h"
#include "sheets/MacEntityOnboardingSheet.h"
#include "sheets/import/MacColumnMappingSheet.h"
#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The value a control shows, to tell whether a wheel changed it.
QVariant valueOf(QWidget *control)
{
    // The casts try one concrete class after another, as Qt has no common value property for these
    // widgets. A widget that matches none gives an invalid QVariant.
    if (auto *box = qobject_cast<QComboBox *>(control))
        return box->currentIndex();
    if (auto *date = qobject_cast<QDateEdit *>(control))
        return date->date();
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *slider = qobject_cast<QAbstractSlider *>(control))
        return slider->value();
    return {};
}

bool isValueControl(QWidget *widget)
{
    // A scroll bar is a QAbstractSlider too, but it is what the wheel is meant to move, so it is
    // left out. QAbstractSpinBox takes in date edits as well as number boxes.
    return qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
        || (qobject_cast<QAbstractSlider *>(widget) && !qobject_cast<QScrollBar *>(widget));
}

// One notch down over the control, as a mouse wheel turns.
void turnWheel(QWidget *control)
{
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    // Angle deltas count eighths of a degree, so -120 is 15 degrees, one notch towards the user.
    // The pixel delta stays empty, as with a plain mouse.
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns, so callers can compare values straight away. A wheel
    // event the control ignores is passed on to its parents, which is how it reaches the scroll
    // area.
    QApplication::sendEvent(control, &wheel);
}

QScrollBar *scrollBarAbove(QWidget *control)
{
    // Starts at the parent and stops at the nearest scroll area, so with nested areas the inner
    // one wins.
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area->verticalScrollBar();
    }
    return nullptr;
}

} // namespace

class TestWheelGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test row. The default locale is shared by the whole process, so without the
    // reset one row's locale would carry into the next.
    void cleanup() { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }

    // Unfocused, each kind of control leaves the wheel to the form; focused, it takes it.
    void aControlTakesTheWheelOnlyWithFocus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("drop-down") << "combo";
        QTest::newRow("spin box") << "spin";
        QTest::newRow("date edit") << "date";
        QTest::newRow("slider") << "slider";
    }
    void aControlTakesTheWheelOnlyWithFocus()
    {
        QFETCH(QString, kind);
        QScrollArea area;
        area.resize(300, 200);
        // The form follows the viewport's width but keeps its layout's minimum height, so the 2000
        // pixels of spacing below leave the 200 pixel area something to scroll.
        area.setWidgetResizable(true);
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        QWidget *control = nullptr;
        if (kind == u"combo") {
            auto *box = new QComboBox;
            box->addItems({QStringLiteral("Blue"), QStringLiteral("Grey"), QStringLiteral("Green")});
            control = box;
        } else if (kind == u"spin") {
            auto *box = new QSpinBox;
            box->setRange(0, 100);
            box->setValue(50);
            control = box;
        } else if (kind == u"date") {
            control = new QDateEdit(QDate(2025, 3, 15));
        } else {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(50);
            control = slider;
        }
        auto *other = new QSpinBox;  // something else to hold the focus
        column->addWidget(other);
        column->addWidget(control);
        column->addSpacing(2000);
        area.setWidget(form);
        WheelGuard::protect(&area);
        area.show();
        area.activateWindow();
        // Waits for an active window, not just an exposed one, since hasFocus() is true only
        // inside the active window.
        QVERIFY(QTest::qWaitForWindowActive(&area));
        // Wheel focus would let the turn itself focus the control.
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);

        other->setFocus();
        const QVariant before = valueOf(control);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        // The scroll bar starts at 0 and the control is unfocused, so this one turn must show up
        // in the bar and nowhere else.
        turnWheel(control);
        QCOMPARE(valueOf(control), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);

        control->setFocus();
        QVERIFY(control->hasFocus());
        // Read after the focus has moved, so that only the second turn could make a difference.
        const int scrolled = area.verticalScrollBar()->value();
        turnWheel(control);
        // The starting values leave room to move: the drop-down is on the first of three items,
        // and 50 is halfway between 0 and 100.
        QVERIFY(valueOf(control) != before);
        QCOMPARE(area.verticalScrollBar()->value(), scrolled);
    }

    // Outside a protected area (an editor in an item view, a plain form) the wheel is the control's.
    void anUnprotectedFormKeepsItsWheel()
    {
        QScrollArea area;
        auto *box = new QComboBox;
        box->addItems({QStringLiteral("a"), QStringLiteral("b")});
        area.setWidget(box);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QVERIFY(!WheelGuard::isGuarded(box));
        turnWheel(box);
        // The first item is current when the box is filled, so one notch down goes from index 0 to
        // 1.
        QCOMPARE(box->currentIndex(), 1);
    }

    // Every scrolling form with drop-downs, spin boxes, date edits or sliders has them guarded.
    void everyScrollingFormIsGuarded_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("entity wizard") << "wizard";
        QTest::newRow("column mapping") << "mapping";
        QTest::newRow("entity onboarding") << "onboarding";
        QTest::newRow("FIRE section") << "fire";
        QTest::newRow("what-if section") << "whatIf";
        QTest::newRow("journal's filter bar") << "journal";
    }
    void everyScrollingFormIsGuarded()
    {
        QFETCH(QString, form);
        // Declared before the fixture, so the fixed time already holds while the ledger is seeded
        // and the form is built.
        ScopedFixedClock clock(QDateTime(QDate(2025, 3, 15), QTime(12, 0)));
        LedgerViewFixture fixture;
        fixture.seed();
        fixture.addAccount(QStringLiteral("Current"), std::nullopt);
        // Declared after the fixture and therefore destroyed before it, so the form never outlives
        // the store it was built on.
        std::unique_ptr<QWidget> shown;
        if (form == u"wizard") {
            shown = std::make_unique<MacEntityWizard>(*fixture.store, nullptr);
        } else if (form == u"mapping") {
            QList<DetectedColumn> columns;
            for (int i = 0; i < 12; ++i)
                columns.append(DetectedColumn{i, QStringLiteral("Column %1").arg(i), {QStringLiteral("x")},
                                              ColumnRole::ignore, 0.5f});
            shown = std::make_unique<MacColumnMappingSheet>(columns, QList<QStringList>());
        } else if (form == u"onboarding") {
            shown = std::make_unique<MacEntityOnboardingSheet>(*fixture.store, fixture.scope);
        } else if (form == u"fire") {
            shown = std::make_unique<MacFIREView>(*fixture.store, fixture.scope);
        } else if (form == u"whatIf") {
            shown = std::make_unique<MacWhatIfView>(*fixture.store, fixture.scope);
        } else {
            // The filter bar shows its date pickers once a range is set.
            fixture.scope.setStartDate(LedgerViewFixture::day(3, 1));
            fixture.scope.setEndDate(LedgerViewFixture::day(3, 31));
            shown = std::make_unique<MacJournalView>(*fixture.store, fixture.scope, fixture.selection,
                                                     [](QWidget *) {});
        }
        shown->resize(900, 300);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCoreApplication::processEvents();

        const auto shownControls = [&] {
            QList<QWidget *> found;
            for (QWidget *child : shown->findChildren<QWidget *>()) {
                // isVisibleTo() still counts controls that are merely scrolled out of sight, but
                // drops those on hidden pages.
                if (isValueControl(child) && child->isVisibleTo(shown.get()))
                    found.append(child);
            }
            return found;
        };
        // Some forms lay out their controls once their figures are worked out.
        QList<QWidget *> controls;
        // The macro evaluates its condition again on each try, so the assignment refreshes the
        // list until it holds something. A form that shows no controls within ten seconds fails
        // here.
        QTRY_VERIFY_WITH_TIMEOUT(!(controls = shownControls()).isEmpty(), 10000);
        for (QWidget *control : std::as_const(controls)) {
            QVERIFY2(WheelGuard::isGuarded(control), qPrintable(control->metaObject()->className()));
            QVERIFY(control->focusPolicy() != Qt::WheelFocus);
        }
        // Turned over, the last one changes nothing.
        QWidget *last = controls.last();
        const QVariant before = valueOf(last);
        QScrollBar *bar = scrollBarAbove(last);
        // A null bar would mean the control stands in no scroll area.
        QVERIFY(bar);
        turnWheel(last);
        QCOMPARE(valueOf(last), before);
    }
};

// Creates the QApplication that widgets need. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWheelGuard)
#include "tst_WheelGuard.moc"
