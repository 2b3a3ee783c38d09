#include "widgets/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

namespace {

constexpr char protectedProperty[] = "tillwise.wheelGuard";

bool isValueControl(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

// The scroll area the control scrolls with, when that one is protected.
QAbstractScrollArea *protectingArea(const QWidget *control)
{
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
            return area->property(protectedProperty).toBool() ? area : nullptr;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

// One filter for the whole program: it looks at wheel and show events only, so that a
// control made after the area was protected is covered without a call of its own.
class Filter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Show) || !watched->isWidgetType())
            return false;
        auto *control = static_cast<QWidget *>(watched);
        if (!isValueControl(control))
            return false;
        QAbstractScrollArea *area = protectingArea(control);
        if (!area)
            return false;
        if (type == QEvent::Show) {
            // A wheel turned over a control of wheel focus would focus it first.
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (control->hasFocus())
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->spontaneous()) {
            // Ignored, the event goes on to the parents, up to the area.
            wheel->ignore();
            return true;
        }
        // A sent event is not passed on by Qt: hand it to the area ourselves.
        QWidget *viewport = area->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &passed);
        return true;
    }
};

} // namespace

namespace WheelGuard {

void protect(QAbstractScrollArea *area)
{
    Q_ASSERT_X(QThread::currentThread() == area->thread(), "WheelGuard", "used off the GUI thread");
    static QPointer<Filter> filter;
    if (!filter) {
        filter = new Filter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    area->setProperty(protectedProperty, true);
    // Controls already shown get their focus policy now.
    for (QWidget *child : area->findChildren<QWidget *>()) {
        if (isValueControl(child) && protectingArea(child) == area && child->focusPolicy() == Qt::WheelFocus)
            child->setFocusPolicy(Qt::StrongFocus);
    }
}

bool isGuarded(const QWidget *control)
{
    return isValueControl(control) && protectingArea(control) && !control->hasFocus();
}

} // namespace WheelGuard
