#pragma once

#include <QString>
#include <QWidget>

// What a pane shows when it has nothing to list: a large symbol, a title and an
// optional description, centred in all the room it gets. GUI thread.
class UnavailableView : public QWidget
{
    Q_OBJECT

public:
    UnavailableView(const QString &symbol, const QString &title, const QString &description = QString(),
                    QWidget *parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};
