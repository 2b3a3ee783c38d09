#pragma once

#include <QFrame>

class QVBoxLayout;

// The shared card: content padded by 16 on the card background, in a rounded rectangle
// (radius 12, or 10 for the smaller cards) with a 1-pixel border inside its edge in the
// separator colour at 60 %. Put the content into body() (a vertical layout; nest others
// in it). GUI thread.
class MacCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int radius = 12;
    static constexpr int smallRadius = 10;
    static constexpr int padding = 16;

    explicit MacCard(QWidget *parent = nullptr, int cornerRadius = radius);

    QVBoxLayout *body() const { return m_body; }
    int cornerRadius() const { return m_radius; }

    // The border colour of a card drawn on `widget`'s palette.
    static QColor borderColour(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_body;
    int m_radius;
};
