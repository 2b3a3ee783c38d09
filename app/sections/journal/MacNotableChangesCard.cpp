#include "sections/journal/MacNotableChangesCard.h"

#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/TransactionCategory.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int badgeSide = 26;

// The arrow on a circle of its colour at 12 %.
QPixmap badge(const QString &symbol, const QColor &colour, qreal ratio)
{
    QPixmap pixmap(QSize(badgeSide, badgeSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor soft = colour;
    soft.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(soft);
    painter.drawEllipse(QRectF(0, 0, badgeSide, badgeSide));
    const int icon = 12;
    painter.drawPixmap(QRect((badgeSide - icon) / 2, (badgeSide - icon) / 2, icon, icon),
                       SymbolIcons::tinted(symbol, int(icon * ratio), colour));
    return pixmap;
}

} // namespace

MacNotableChangesCard::MacNotableChangesCard(QWidget *parent)
    : MacCard(parent), m_rows(new QVBoxLayout), m_empty(new QLabel(L10n::mac_nothing_notable(), this))
{
    setObjectName(QStringLiteral("notableChangesCard"));
    QVBoxLayout *layout = body();
    layout->setSpacing(12);
    auto *heading = new QLabel(L10n::mac_notable_changes(), this);
    heading->setObjectName(QStringLiteral("notableHeading"));
    MacTextStyle::apply(heading, MacTextStyle::Style::headline);
    layout->addWidget(heading);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(12);
    layout->addLayout(m_rows);
    m_empty->setObjectName(QStringLiteral("nothingNotable"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    MacTextStyle::apply(m_empty, MacTextStyle::Style::callout);
    MacTextStyle::setColour(m_empty, MacTextStyle::secondary(this));
    layout->addWidget(m_empty, 1);
    layout->addStretch(0);
    setChanges({});
}

void MacNotableChangesCard::setChanges(const QList<CategorySpending::Amount> &changes)
{
    m_changes = changes;
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_empty->setVisible(changes.isEmpty());
    // Rows stay at the top; the empty text takes the whole card.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->setStretch(outer->count() - 1, changes.isEmpty() ? 0 : 1);

    using MacTextStyle::Style;
    const QFont medium = MacTextStyle::font(Style::callout, font(), QFont::Medium);
    const QFont caption = MacTextStyle::font(Style::caption, font());
    // The window's fonts draw digits of one width already.
    const QFont digits = MacTextStyle::font(Style::callout, font());
    for (const CategorySpending::Amount &change : changes) {
        const bool more = change.amount.signum() > 0;
        const QColor colour = more ? AppTheme::expense() : AppTheme::income();
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setFixedSize(badgeSide, badgeSide);
        icon->setPixmap(badge(more ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"), colour,
                              devicePixelRatioF()));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new QLabel(L10n::categoryName(rawValue(change.category)), row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(medium);
        auto *what = new QLabel(more ? L10n::mac_more_spent() : L10n::mac_less_spent(), row);
        what->setObjectName(QStringLiteral("direction"));
        what->setFont(caption);
        MacTextStyle::setColour(what, MacTextStyle::secondary(this));
        texts->addWidget(name);
        texts->addWidget(what);
        auto *amount = new QLabel(MoneyText::euroFormatted(change.amount.abs()), row);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setFont(digits);
        MacTextStyle::setColour(amount, colour);
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addSpacing(8);
        line->addWidget(amount);
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
    }
}

QStringList MacNotableChangesCard::rowTexts(qsizetype row) const
{
    if (row < 0 || row >= m_rowWidgets.size())
        return {};
    QStringList texts;
    for (const char *name : {"name", "direction", "amount"})
        texts << m_rowWidgets[row]->findChild<QLabel *>(QLatin1String(name))->text();
    return texts;
}

bool MacNotableChangesCard::showsNothingNotable() const
{
    return !m_empty->isHidden();
}
