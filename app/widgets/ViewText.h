#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

class QFrame;
class QPushButton;
class QToolButton;
class QWidget;

// Small text helpers the views share. Any thread, except linkButton (GUI thread).
namespace ViewText {

// Without spaces and tabs at either end; line breaks stay.
QStringView trimSpacesAndTabs(QStringView text);
// A name from the data ("Restaurants & Bars") as the text of a menu item or button, which
// would take "&" for the mark of a shortcut letter; drawn as displaySafe() draws it.
QString actionText(const QString &name);
// A name or identifier from the data or a server as the text of a drop-down's item, a
// list row or a label: displaySafe() of its start (at most a cell's characters).
QString itemText(const QString &name);
// The font at `factor` times its size, with `weight`.
QFont scaled(QFont font, double factor, QFont::Weight weight);
// A flat button drawn as a link.
QPushButton *linkButton(const QString &text, QWidget *parent);
// A borderless pull-down button (menu to be set) whose arrow sits beside the text
// instead of under its last letter (GUI thread).
QToolButton *pullDownButton(const QString &text, QWidget *parent);
// A thin horizontal rule between two parts of a view (GUI thread).
QFrame *divider(QWidget *parent);

} // namespace ViewText
