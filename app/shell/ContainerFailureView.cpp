/*
 * Builds a fixed column of icon, title, error text and advice, centred in the window. Everything
 * happens in the constructor: the labels are children of this view, which deletes them, and
 * nothing updates them later.
 */
#include "shell/ContainerFailureView.h"

#include "localization/L10n.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"

#include <QLabel>
#include <QVBoxLayout>

ContainerFailureView::ContainerFailureView(const QString &errorText, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("containerFailure"));
    setMinimumSize(520, 320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the vertical middle.
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setPixmap(SymbolIcons::tinted(u"exclamationmark.triangle.fill", 44, QColor(255, 149, 0)));
    icon->setAlignment(Qt::AlignCenter);

    auto *title = new QLabel(L10n::mac_container_failure_title(), this);
    title->setObjectName(QStringLiteral("failureTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    // Scaled from the label's own font, so the title keeps its proportion to it: 10 pt becomes 14
    // pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);

    auto *error = new QLabel(errorText, this);
    error->setObjectName(QStringLiteral("failureError"));
    // The reason is handed in from outside, so a "<" in it must show as it is; QLabel's automatic
    // format could take it for markup.
    error->setTextFormat(Qt::PlainText);
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->setForegroundRole(QPalette::PlaceholderText);

    auto *message = new QLabel(L10n::mac_container_failure_message(), this);
    message->setObjectName(QStringLiteral("failureMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    QFont small = message->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    message->setFont(small);
    message->setForegroundRole(QPalette::PlaceholderText);

    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(error);
    layout->addWidget(message);
    layout->addStretch(1);
}
