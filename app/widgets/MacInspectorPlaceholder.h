#pragma once

#include <QWidget>

// The inspector column when no transaction is shown in it. GUI thread.
class MacInspectorPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit MacInspectorPlaceholder(QWidget *parent = nullptr);
};
