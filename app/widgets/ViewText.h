#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

class QFrame;
class QPushButton;
class QWidget;

// Small text helpers the views share. Any thread, except linkButton (GUI thread).
namespace ViewText {

// Without spaces and tabs at either end; line breaks stay.
QStringView trimSpacesAndTabs(QStringView text);
// The font at `factor` times its size, with `weight`.
QFont scaled(QFont font, double factor, QFont::Weight weight);
// A flat button drawn as a link.
QPushButton *linkButton(const QString &text, QWidget *parent);
// A thin horizontal rule between two parts of a view (GUI thread).
QFrame *divider(QWidget *parent);

} // namespace ViewText
