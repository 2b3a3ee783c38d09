#pragma once

#include <QDialog>

// A window-modal sheet for a part that is not built yet: its title, the coming-soon
// line and a button that closes it. GUI thread.
class ComingSoonSheet : public QDialog
{
    Q_OBJECT

public:
    ComingSoonSheet(const QString &title, const QString &symbol, QWidget *parent);
};
