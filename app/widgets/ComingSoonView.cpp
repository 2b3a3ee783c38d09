/*
 * Stacks an optional icon, a bold title and a wrapped detail line in the middle of the widget.
 * Equal stretches above and below keep the group centred vertically at any height.
 */
#include "widgets/ComingSoonView.h"

#include "localization/L10n.h"
#include "widgets/SymbolIcons.h"

#include <QLabel>
#include <QVBoxLayout>

ComingSoonView::ComingSoonView(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("comingSoon"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(12);
    layout->addStretch(1);
    // Without a symbol no label is made, so the title gets no empty gap above it.
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(SymbolIcons::icon(symbol).pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
    }
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("comingSoonTitle"));
    // The title comes from the caller, so markup in it is shown as typed.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    heading->setFont(font);
    auto *detail = new QLabel(L10n::mac_coming_soon_detail(), this);
    detail->setObjectName(QStringLiteral("comingSoonDetail"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    // Names a palette role rather than a colour, so the dimmed text follows palette changes.
    detail->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addWidget(detail);
    layout->addStretch(1);
}
