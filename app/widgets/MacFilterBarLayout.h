#pragma once

#include <QLayout>
#include <QList>

// The filter bar's wrapping layout of exactly four groups (direction and amounts,
// dates, the host's trailing content, search and reset): all in one row when they fit,
// else (0, 1, 3) over (2), else (0), (1, 3), (2). An empty group (hidden, or of no
// width) takes no gap; group 3 hugs the right edge unless that overlaps the group before
// it. Groups are measured at their size hint and never shrunk. Other than four items:
// no size, nothing placed. GUI thread.
class MacFilterBarLayout : public QLayout
{
    Q_OBJECT

public:
    explicit MacFilterBarLayout(QWidget *parent = nullptr, int spacing = 12, int rowSpacing = 8);
    ~MacFilterBarLayout() override;

    int groupSpacing() const { return m_spacing; }
    int rowSpacing() const { return m_rowSpacing; }

    // The rows for a width, as group positions.
    QList<QList<int>> rows(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;

private:
    QList<QSize> measure() const;
    QList<QList<int>> chooseRows(const QList<QSize> &sizes, int width) const;
    int heightOf(const QList<QList<int>> &rows, const QList<QSize> &sizes) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_rowSpacing;
};
