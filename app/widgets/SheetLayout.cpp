#include "widgets/SheetLayout.h"

#include "widgets/AppTheme.h"
#include "widgets/MacCard.h"
#include "widgets/MacTextStyle.h"
#include "widgets/WheelGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SheetLayout {

QLabel *addTitle(QVBoxLayout *into, const QString &title, QWidget *parent)
{
    auto *heading = new QLabel(title, parent);
    heading->setTextFormat(Qt::PlainText);
    MacTextStyle::apply(heading, MacTextStyle::Style::title2, QFont::Bold);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->addWidget(heading);
    into->addLayout(row);
    return heading;
}

QWidget *addScrollingBody(QVBoxLayout *into, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to its content, never to the frame
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 16);
    scroll->setWidget(body);
    WheelGuard::protect(scroll);
    into->addWidget(scroll, 1);
    return body;
}

QVBoxLayout *addCard(QVBoxLayout *into, QWidget *parent, const QString &heading)
{
    if (!heading.isEmpty()) {
        auto *label = new QLabel(heading, parent);
        label->setTextFormat(Qt::PlainText);
        MacTextStyle::apply(label, MacTextStyle::Style::subheadline, QFont::DemiBold);
        MacTextStyle::setColour(label, MacTextStyle::secondary(parent));
        label->setContentsMargins(6, 8, 0, 2);
        into->addWidget(label);
    }
    auto *card = new MacCard(parent, MacCard::smallRadius);
    card->body()->setContentsMargins(12, 8, 12, 8);
    into->addWidget(card);
    return card->body();
}

QFormLayout *addFormCard(QVBoxLayout *into, QWidget *parent, const QString &heading)
{
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addCard(into, parent, heading)->addLayout(form);
    return form;
}

QLabel *caption(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    MacTextStyle::apply(label, MacTextStyle::Style::caption);
    MacTextStyle::setColour(label, colour);
    return label;
}

void markInvalid(QLineEdit *field, bool invalid)
{
    // Setting the same style sheet again would re-polish the field at every key.
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 3px; }")
                                       .arg(AppTheme::expense().name())
                                 : QString());
}

QHBoxLayout *addButtonRow(QVBoxLayout *into, QPushButton *secondary, QPushButton *primary)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->addStretch(1);
    // Return in a text field must not press Cancel: only the primary button is default.
    secondary->setAutoDefault(false);
    primary->setAutoDefault(false);
    primary->setDefault(true);
    row->addWidget(secondary);
    row->addWidget(primary);
    into->addLayout(row);
    return row;
}

} // namespace SheetLayout
