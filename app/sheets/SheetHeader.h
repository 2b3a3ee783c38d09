#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

// The top of a sheet: its symbol in the accent colour, its title and, when given, a
// smaller line in the secondary colour under it; a divider below. GUI thread.
class SheetHeader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int symbolSize = 26;

    SheetHeader(QStringView symbol, const QString &title, const QString &subtitle, QWidget *parent);
};
