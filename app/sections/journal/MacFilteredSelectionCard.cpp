#include "sections/journal/MacFilteredSelectionCard.h"

#include "core/CalendarDates.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QString middleDot = QStringLiteral(" \u00B7 ");

QString periodPart(const SelectionPeriod &period, bool searching, bool spoken)
{
    // A search without a date range looks through every month.
    if (searching && !period.hasCustomRange())
        return L10n::mac_search_results();
    const QLocale locale = L10n::activeLocale();
    const QTimeZone calendar = CalendarDates::current();
    return spoken ? period.spokenDescription(locale, calendar) : period.displayTitle(locale, calendar);
}

using MacTextStyle::Style;

// The custom-range badge: symbol and text on a capsule of the accent at 12 %.
class RangeBadge : public QWidget
{
public:
    explicit RangeBadge(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("customRangeBadge"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(4);
        const QFont font = MacTextStyle::font(Style::caption2, this->font(), QFont::Medium);
        const int side = QFontMetrics(font).height();
        auto *icon = new QLabel(this);
        icon->setPixmap(SymbolIcons::tinted(QStringLiteral("calendar.badge.clock"), side, AppTheme::gradientStart()));
        auto *text = new QLabel(L10n::mac_custom_date_range(), this);
        text->setFont(font);
        MacTextStyle::setColour(text, AppTheme::gradientStart());
        layout->addWidget(icon);
        layout->addWidget(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppTheme::gradientStart();
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box = QRectF(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

MacFilteredSelectionCard::MacFilteredSelectionCard(QWidget *parent)
    : QFrame(parent), m_header(new QLabel(this)), m_badge(new RangeBadge(this))
{
    setObjectName(QStringLiteral("filteredSelectionCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_header->setObjectName(QStringLiteral("selectionHeader"));
    m_header->setTextFormat(Qt::PlainText);
    MacTextStyle::apply(m_header, Style::caption);
    MacTextStyle::setColour(m_header, MacTextStyle::secondary(this));
    first->addWidget(m_header);
    first->addWidget(m_badge);
    first->addStretch(1);
    layout->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(16);
    struct Figure
    {
        QString title;
        const char *symbol;
        QColor colour;
    };
    const Figure figures[3] = {
        {L10n::mac_filtered_incoming(), "arrow.down.circle.fill", AppTheme::income()},
        {L10n::mac_filtered_outgoing(), "arrow.up.circle.fill", AppTheme::expense()},
        {L10n::mac_filtered_net(), "equal.circle.fill", AppTheme::gradientStart()},
    };
    const QFont caption2 = MacTextStyle::font(Style::caption2, font());
    const QFont amountFont = MacTextStyle::font(Style::callout, font(), QFont::DemiBold);
    for (int i = 0; i < 3; ++i) {
        auto *box = new QHBoxLayout;
        box->setSpacing(6);
        auto *icon = new QLabel(this);
        icon->setPixmap(SymbolIcons::tinted(QString::fromLatin1(figures[i].symbol), QFontMetrics(caption2).height() + 2,
                                            figures[i].colour));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(figures[i].title, this);
        title->setFont(caption2);
        MacTextStyle::setColour(title, MacTextStyle::secondary(this));
        m_figures[i] = new QLabel(this);
        m_figures[i]->setObjectName(QStringLiteral("figure%1").arg(i));
        m_figures[i]->setFont(amountFont);
        m_figures[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        MacTextStyle::setColour(m_figures[i], figures[i].colour);
        texts->addWidget(title);
        texts->addWidget(m_figures[i]);
        box->addWidget(icon);
        box->addLayout(texts);
        second->addLayout(box);
    }
    second->addStretch(1);
    layout->addLayout(second);
    set(FilteredSelectionSummary(), SelectionPeriod(), false);
}

void MacFilteredSelectionCard::set(const FilteredSelectionSummary &summary, const SelectionPeriod &period,
                                   bool searching)
{
    m_header->setText(headerText(summary, period, searching));
    m_badge->setVisible(period.hasCustomRange());
    m_figures[0]->setText(MoneyText::euroFormatted(summary.incoming));
    m_figures[1]->setText(MoneyText::euroFormatted(summary.outgoing));
    m_figures[2]->setText(MoneyText::euroFormatted(summary.net()));
    setAccessibleName(accessibilitySummary(summary, period, searching));
}

QString MacFilteredSelectionCard::headerText(const FilteredSelectionSummary &summary, const SelectionPeriod &period,
                                             bool searching)
{
    return L10n::mac_filtered_selection() + middleDot + periodPart(period, searching, false) + middleDot
        + L10n::mac_filtered_count(summary.count);
}

QString MacFilteredSelectionCard::accessibilitySummary(const FilteredSelectionSummary &summary,
                                                       const SelectionPeriod &period, bool searching)
{
    QString first = L10n::mac_filtered_selection() + QStringLiteral(", ") + periodPart(period, searching, true)
        + QStringLiteral(", ") + L10n::mac_filtered_count(summary.count);
    if (period.hasCustomRange())
        first += QStringLiteral(", ") + L10n::mac_custom_date_range();
    return QStringList{first,
                       L10n::mac_filtered_incoming() + u' ' + MoneyText::euroFormatted(summary.incoming),
                       L10n::mac_filtered_outgoing() + u' ' + MoneyText::euroFormatted(summary.outgoing),
                       L10n::mac_filtered_net() + u' ' + MoneyText::euroFormatted(summary.net())}
        .join(QStringLiteral(". "));
}

QString MacFilteredSelectionCard::header() const
{
    return m_header->text();
}

bool MacFilteredSelectionCard::showsCustomRangeBadge() const
{
    return !m_badge->isHidden();
}

QStringList MacFilteredSelectionCard::amounts() const
{
    return {m_figures[0]->text(), m_figures[1]->text(), m_figures[2]->text()};
}

void MacFilteredSelectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(edge, 10, 10);
    painter.fillPath(path, AppTheme::secondaryBackground());
    painter.setPen(QPen(MacTextStyle::separator(this), 1.0));
    painter.drawPath(path);
}
