#pragma once

class QAbstractScrollArea;
class QWidget;

// Keeps the mouse wheel from changing a value it is not aimed at. In a scrolling form the
// user turns the wheel to move the form; a drop-down, spin box, date edit or slider that
// passes under the pointer must not take the turn. Inside a protected scroll area such a
// control takes wheel events only while it has the keyboard focus (a wheel never gives it
// the focus); otherwise the wheel scrolls the area. Controls added to the area later are
// covered too. Scroll bars and controls inside a nested, unprotected scroll area (an item
// view's editor) keep their own wheel. GUI thread.
namespace WheelGuard {

// Protects every such control inside `area`, now and later, for the area's lifetime.
void protect(QAbstractScrollArea *area);
// Whether `control` is one the guard holds back from the wheel while it lacks focus.
bool isGuarded(const QWidget *control);

} // namespace WheelGuard
