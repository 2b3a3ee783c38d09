#pragma once

#include "analysis/IncomeSpendingSeries.h"
#include "core/CalendarDates.h"
#include "model/Transaction.h"
#include "widgets/MacCard.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>
#include <utility>

class ChartLegend;
class MacScope;
class QLabel;
class TimeSeriesChart;

// The journal's card of income and spending over time: six months up to the scope's
// month, one point a month, or exactly the scope's date range when both bounds are set
// and in order, in days (up to 62 days), weeks (up to 189) or months. A drag across the
// plot writes the brushed days into the scope's date range, a double-click clears it.
// Only entity, account, month and date range matter; the other filters do not.
//
// The points are worked out by plot(), a pure function that may run on a worker
// thread; the card shows a plot handed to it with setPlot(). GUI thread; the scope must
// outlive the card.
class MacIncomeSpendingChart : public MacCard
{
    Q_OBJECT

public:
    using Range = std::pair<QDateTime, QDateTime>;

    // What a plot reads, copied so that it can be worked out away from the window.
    struct Input
    {
        QList<Transaction> transactions;  // the entity's
        std::optional<QUuid> accountId;
        QDateTime month;
        std::optional<QDateTime> startDate;
        std::optional<QDateTime> endDate;
        QTimeZone calendar;
    };
    struct Plot
    {
        QDateTime month;  // the scope's month it was made for
        bool custom = false;
        Range range;  // the displayed range
        CalendarDates::Component component = CalendarDates::Component::month;
        QList<IncomeSpendingSeries::Bucket> buckets;
        QList<qint64> edgesMs;  // bucket i spans [edgesMs[i], edgesMs[i + 1])

        bool operator==(const Plot &) const = default;
    };

    // Both bounds set, the start not after the end; a partial or reversed range is
    // none (the chart keeps its six months while the selection card shows it).
    static std::optional<Range> customRange(const std::optional<QDateTime> &start,
                                            const std::optional<QDateTime> &end);
    // The custom range, else five months before `month` to the last second of `month`.
    static Range displayedRange(const QDateTime &month, const std::optional<Range> &custom,
                                const QTimeZone &calendar);
    static Plot plot(const Input &input);

    explicit MacIncomeSpendingChart(MacScope &scope, QWidget *parent = nullptr);

    void setPlot(const Plot &plot);
    const Plot &shownPlot() const { return m_plot; }
    TimeSeriesChart *chart() const { return m_chart; }
    QString subtitle() const;

    // The brush's ends, moved to the start of their days, into the scope; nothing when
    // both fall on one day.
    void commitBrush(const QDateTime &lower, const QDateTime &upper);
    // Both bounds of the scope's date range to none.
    void clearDateRange();

private:
    MacScope &m_scope;
    QLabel *m_title;
    QLabel *m_subtitle;
    ChartLegend *m_legend;
    TimeSeriesChart *m_chart;
    Plot m_plot;
};
