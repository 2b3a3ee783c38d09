#pragma once

#include "analysis/FilteredSelectionSummary.h"
#include "analysis/SelectionPeriod.h"

#include <QFrame>

class QLabel;
class QWidget;

// The small card beside the journal's filters: what the filters select (the period, or
// search results for a search through every month), how many lines, and their incoming,
// outgoing and net totals; a badge while a custom date range is set. Display only. GUI
// thread.
class MacFilteredSelectionCard : public QFrame
{
    Q_OBJECT

public:
    explicit MacFilteredSelectionCard(QWidget *parent = nullptr);

    void set(const FilteredSelectionSummary &summary, const SelectionPeriod &period, bool searching);

    // "Selection · 3 – 17 Mar 2025 · 12 transactions", in the texts' language.
    static QString headerText(const FilteredSelectionSummary &summary, const SelectionPeriod &period, bool searching);
    // The same in sentences, with the period spelt out and the three totals.
    static QString accessibilitySummary(const FilteredSelectionSummary &summary, const SelectionPeriod &period,
                                        bool searching);

    QString header() const;
    bool showsCustomRangeBadge() const;
    // Incoming, outgoing, net as shown.
    QStringList amounts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_header;
    QWidget *m_badge;
    QLabel *m_figures[3];
};
