#pragma once

#include <QWidget>

// What a main window shows when the ledger could not be opened: the warning, the
// reason (selectable) and what to do. No buttons: the program stays as it is until the
// user quits. GUI thread.
class ContainerFailureView : public QWidget
{
    Q_OBJECT

public:
    explicit ContainerFailureView(const QString &errorText, QWidget *parent = nullptr);
};
