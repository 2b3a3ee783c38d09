#include "sections/rules/UnavailableView.h"

#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QLabel>
#include <QVBoxLayout>

UnavailableView::UnavailableView(const QString &symbol, const QString &title, const QString &description,
                                 QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("unavailable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolIcons::tinted(symbol, 40, MacTextStyle::secondary(this), devicePixelRatioF()));
    layout->addWidget(icon);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("unavailableTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    if (!description.isEmpty()) {
        auto *detail = new QLabel(description, this);
        detail->setObjectName(QStringLiteral("unavailableDescription"));
        detail->setTextFormat(Qt::PlainText);
        detail->setAlignment(Qt::AlignCenter);
        MacTextStyle::makeCaption(detail);
        layout->addWidget(detail);
    }
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
