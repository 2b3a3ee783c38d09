#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

// A table header whose sort arrow points the way its rows run: down while they run from
// the largest (the newest date) down, up while they run upwards. Qt's own header draws
// these the other way round. GUI thread.
class SortArrowHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit SortArrowHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The option the section `logicalIndex` is drawn with.
    QStyleOptionHeader sectionOption(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
};
