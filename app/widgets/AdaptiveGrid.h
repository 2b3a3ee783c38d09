#pragma once

#include "widgets/AdaptiveLayout.h"

#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;

// Its items in two columns while its size class is regular, in one column otherwise,
// in reading order; the same spacing between columns and rows. The items are made once
// and only moved when the size class changes. GUI thread.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT

public:
    explicit AdaptiveGrid(int spacing, QWidget *parent = nullptr);

    // Takes ownership.
    void addItem(QWidget *item);
    // None follows the width of the grid itself.
    void setSizeClass(std::optional<AdaptiveLayout::SizeClass> sizeClass);
    // Instead of the size class: as many columns as the width holds at `minimum` each,
    // every item at most `maximum` wide.
    void setColumnWidths(int minimum, int maximum);
    std::optional<AdaptiveLayout::SizeClass> sizeClass() const { return m_sizeClass; }
    int columnCount() const;
    // Row and column of an item in the current arrangement.
    std::pair<int, int> cellOf(QWidget *item) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QGridLayout *m_layout;
    QList<QWidget *> m_items;
    std::optional<AdaptiveLayout::SizeClass> m_sizeClass;
    bool m_followsWidth = true;
    int m_minimumColumn = 0;
    int m_maximumColumn = 0;
    int m_arrangedColumns = 0;
};
