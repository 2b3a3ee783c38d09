#pragma once

#include <QWidget>

// What a part of the window that is not built yet shows: its title and the coming-soon
// line. GUI thread.
class ComingSoonView : public QWidget
{
    Q_OBJECT

public:
    explicit ComingSoonView(const QString &title, const QString &symbol = QString(), QWidget *parent = nullptr);
};
