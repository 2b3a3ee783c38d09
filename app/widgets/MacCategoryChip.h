#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A category as a small capsule: the name in the category's colour on the same colour at
// 16 %; without a colour (no category) only the name, in the placeholder colour. The
// name's colour is darkened (lightened in a dark palette) as far as it takes to read it at
// 4.5:1 on its capsule. On a selected row the capsule is opaque, so the name keeps that
// contrast on the selection colour too. The table's cells draw it through paint(). GUI thread.
class MacCategoryChip : public QWidget
{
    Q_OBJECT

public:
    explicit MacCategoryChip(QWidget *parent = nullptr);

    void setCategory(const QString &name, const QColor &color);
    QString name() const { return m_name; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chip's font: the caption size at medium weight.
    static QFont chipFont(const QFont &base);
    static QSize chipSize(const QString &name, const QFont &base);
    struct Colors
    {
        QColor fill;  // the capsule's
        QColor text;
    };
    // The capsule and the name of a chip of `color` in `palette` (its base and alternate
    // base colours behind a row; the highlight behind a selected one).
    static Colors colors(const QColor &color, const QPalette &palette, bool selected);
    // Left-aligned and centred vertically in `rect`.
    static void paint(QPainter *painter, const QRect &rect, const QString &name, const QColor &color,
                      const QPalette &palette, const QFont &base, bool selected = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
};
