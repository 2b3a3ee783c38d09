#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;

// The legend of a chart as a row of coloured dots and names, for the caller to place
// (the charts' own legend centres itself). GUI thread.
class ChartLegend : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString name;
        QColor colour;
    };

    explicit ChartLegend(QWidget *parent = nullptr);
    void setEntries(const QList<Entry> &entries);
    QList<Entry> entries() const { return m_entries; }

private:
    QHBoxLayout *m_layout;
    QList<Entry> m_entries;
};
