#include "sections/journal/MacIncomeSpendingChart.h"

#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "scope/MacScope.h"
#include "widgets/AppTheme.h"
#include "widgets/ChartLegend.h"
#include "widgets/MacTextStyle.h"
#include "widgets/TimeSeriesChart.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using Component = CalendarDates::Component;

namespace {

constexpr int monthsShown = 6;
// Up to a year of months gets one label a month; longer ranges and days or weeks about six.
constexpr int labelsAimedAt = 6;
constexpr int monthsLabelledOneByOne = 12;

QPointF pointAt(qint64 fromMs, qint64 toMs, const Decimal &amount)
{
    // Each point stands in the middle of its day, week or month.
    return QPointF(double(fromMs + (toMs - fromMs) / 2), amount.toDouble());
}

} // namespace

std::optional<MacIncomeSpendingChart::Range> MacIncomeSpendingChart::customRange(const std::optional<QDateTime> &start,
                                                                                const std::optional<QDateTime> &end)
{
    if (!start || !end || !start->isValid() || !end->isValid() || *start > *end)
        return std::nullopt;
    return Range(*start, *end);
}

MacIncomeSpendingChart::Range MacIncomeSpendingChart::displayedRange(const QDateTime &month,
                                                                     const std::optional<Range> &custom,
                                                                     const QTimeZone &calendar)
{
    if (custom)
        return *custom;
    const std::optional<QDateTime> back = CalendarDates::adding(month, Component::month, -(monthsShown - 1), calendar);
    const QDateTime first = back ? CalendarDates::startOfMonth(*back, calendar) : month;
    QDateTime next = CalendarDates::startOfNextMonth(month, calendar);
    if (!next.isValid())
        next = month;
    return Range(first.isValid() ? first : month, next.addSecs(-1));
}

MacIncomeSpendingChart::Plot MacIncomeSpendingChart::plot(const Input &input)
{
    Plot result;
    result.month = input.month;
    const std::optional<Range> custom = customRange(input.startDate, input.endDate);
    result.custom = custom.has_value();
    result.range = displayedRange(input.month, custom, input.calendar);
    result.component = custom ? IncomeSpendingSeries::bucketComponent(result.range.first, result.range.second,
                                                                      input.calendar)
                              : Component::month;
    result.buckets = IncomeSpendingSeries::buckets(input.transactions, result.range.first, result.range.second,
                                                   result.component, input.accountId, input.calendar);
    result.edgesMs.reserve(result.buckets.size() + 1);
    for (const IncomeSpendingSeries::Bucket &bucket : std::as_const(result.buckets))
        result.edgesMs.append(bucket.date.toMSecsSinceEpoch());
    if (!result.buckets.isEmpty()) {
        const QDateTime &last = result.buckets.constLast().date;
        const std::optional<QDateTime> after = CalendarDates::adding(last, result.component, 1, input.calendar);
        const QDateTime end =
            after ? IncomeSpendingSeries::bucketStart(*after, input.calendar, result.component) : QDateTime();
        result.edgesMs.append(end.isValid() && end > last ? end.toMSecsSinceEpoch()
                                                          : last.toMSecsSinceEpoch() + 24 * 3600 * 1000);
    }
    return result;
}

MacIncomeSpendingChart::MacIncomeSpendingChart(MacScope &scope, QWidget *parent)
    : MacCard(parent)
    , m_scope(scope)
    , m_title(new QLabel(L10n::mac_income_vs_spending(), this))
    , m_subtitle(new QLabel(this))
    , m_legend(new ChartLegend(this))
    , m_chart(new TimeSeriesChart(this))
{
    setObjectName(QStringLiteral("incomeSpendingChart"));
    QVBoxLayout *layout = body();
    layout->setSpacing(12);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    m_title->setObjectName(QStringLiteral("chartTitle"));
    MacTextStyle::apply(m_title, MacTextStyle::Style::headline);
    m_subtitle->setObjectName(QStringLiteral("chartSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    MacTextStyle::apply(m_subtitle, MacTextStyle::Style::caption);
    MacTextStyle::setColour(m_subtitle, MacTextStyle::secondary(this));
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    layout->addLayout(header);
    layout->addWidget(m_legend);
    layout->addWidget(m_chart, 1);
    m_legend->setEntries({{L10n::income(), AppTheme::income()}, {L10n::mac_spent(), AppTheme::expense()}});
    m_chart->setBrushEnabled(true);
    m_chart->setToolTip(L10n::mac_chart_brush_help());
    m_chart->setAccessibleName(L10n::mac_income_vs_spending());
    connect(m_chart, &TimeSeriesChart::brushed, this, &MacIncomeSpendingChart::commitBrush);
    connect(m_chart, &TimeSeriesChart::clearRequested, this, &MacIncomeSpendingChart::clearDateRange);
}

void MacIncomeSpendingChart::setPlot(const Plot &plot)
{
    m_plot = plot;
    const QLocale locale = L10n::activeLocale();
    const QTimeZone calendar = CalendarDates::current();
    m_subtitle->setText(subtitle());

    QList<QPointF> income;
    QList<QPointF> spending;
    income.reserve(plot.buckets.size());
    spending.reserve(plot.buckets.size());
    for (qsizetype i = 0; i < plot.buckets.size(); ++i) {
        income.append(pointAt(plot.edgesMs[i], plot.edgesMs[i + 1], plot.buckets[i].income));
        spending.append(pointAt(plot.edgesMs[i], plot.edgesMs[i + 1], plot.buckets[i].spending));
    }
    m_chart->setLines({{L10n::income(), AppTheme::income(), income}, {L10n::mac_spent(), AppTheme::expense(), spending}});

    QList<TimeSeriesChart::Label> labels;
    const qsizetype count = plot.buckets.size();
    TimeSeriesChart::Placement placement = TimeSeriesChart::Placement::onValue;
    if (plot.component == Component::month && count <= monthsLabelledOneByOne) {
        // One label a month, centred on its month.
        placement = TimeSeriesChart::Placement::betweenLabels;
        for (qsizetype i = 0; i < count; ++i)
            labels.append({plot.edgesMs[i + 1], IcuFormat::date(plot.buckets[i].date, u"LLL", locale, calendar)});
    } else {
        const qsizetype step = std::max<qsizetype>(1, (count + labelsAimedAt - 1) / labelsAimedAt);
        for (qsizetype i = 0; i < count; i += step) {
            const qint64 middle = plot.edgesMs[i] + (plot.edgesMs[i + 1] - plot.edgesMs[i]) / 2;
            const QDateTime &date = plot.buckets[i].date;
            labels.append({middle, plot.component == Component::month ? LocaleText::axisMonth(date, locale, calendar)
                                                                      : IcuFormat::date(date, u"dMMM", locale, calendar)});
        }
    }
    if (count > 0)
        m_chart->setTimeAxis(plot.edgesMs.constFirst(), plot.edgesMs.constLast(), labels, placement);
}

QString MacIncomeSpendingChart::subtitle() const
{
    if (!m_plot.custom)
        return L10n::mac_chart_period(monthsShown, IcuFormat::date(m_plot.month, u"MMMMy", L10n::activeLocale()));
    return macShortDate(m_plot.range.first) + QStringLiteral(" \u2013 ") + macShortDate(m_plot.range.second);
}

void MacIncomeSpendingChart::commitBrush(const QDateTime &lower, const QDateTime &upper)
{
    const QTimeZone calendar = CalendarDates::current();
    const QDateTime first = CalendarDates::startOfDay(std::min(lower, upper), calendar);
    const QDateTime last = CalendarDates::startOfDay(std::max(lower, upper), calendar);
    if (!first.isValid() || !last.isValid() || !(first < last))
        return;
    m_scope.setStartDate(first);
    m_scope.setEndDate(last);
}

void MacIncomeSpendingChart::clearDateRange()
{
    m_scope.setStartDate(std::nullopt);
    m_scope.setEndDate(std::nullopt);
}
