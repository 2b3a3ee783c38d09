#pragma once

#include <QString>

class QColor;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces every editor sheet is made of: a title row, grouped form cards, captions,
// the invalid-field mark and the button row. GUI thread; every widget is parented to
// `parent` (or to the layout it is added to).
namespace SheetLayout {

// The sheet's title in a padded row, added to `into`.
QLabel *addTitle(QVBoxLayout *into, const QString &title, QWidget *parent);
// A frameless vertical scroll area taking the sheet's free height, added to `into`, whose
// value controls leave the wheel to it (WheelGuard); returns the padded widget inside it
// (it has a QVBoxLayout).
QWidget *addScrollingBody(QVBoxLayout *into, QWidget *parent);
// A rounded card added to `into`, under a small heading when `heading` is not empty;
// returns the card's body.
QVBoxLayout *addCard(QVBoxLayout *into, QWidget *parent, const QString &heading = {});
// The same card holding one form.
QFormLayout *addFormCard(QVBoxLayout *into, QWidget *parent, const QString &heading = {});
// A wrapping plain-text caption in `colour`.
QLabel *caption(const QString &text, const QColor &colour, QWidget *parent);
// Draws (or clears) the red border of a field whose text cannot be used.
void markInvalid(QLineEdit *field, bool invalid);
// The padded row of `secondary` and `primary` (the default button), right-aligned,
// added to `into`; returns it so that a caller can put a note before the stretch.
QHBoxLayout *addButtonRow(QVBoxLayout *into, QPushButton *secondary, QPushButton *primary);

} // namespace SheetLayout
