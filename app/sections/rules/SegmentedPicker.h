#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;

// A row of joined exclusive choices, as the panes' filters show them; the first is
// chosen at the start. GUI thread.
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedPicker(const QStringList &labels, QWidget *parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QStringList labels() const;

Q_SIGNALS:
    void currentChanged(int index);

private:
    QButtonGroup *m_group;
};
