#pragma once

#include <QLabel>

// Plain text on one line that ends in an ellipsis where its room runs out (a QLabel
// would widen its row instead). GUI thread.
class OneLineLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OneLineLabel(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
