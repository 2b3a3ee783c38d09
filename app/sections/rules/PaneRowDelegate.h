#pragma once

#include <QModelIndex>
#include <QStyledItemDelegate>

// Draws one row of the rules section's lists: a tinted symbol in a 20-point frame, the
// title (with an optional capsule badge) over an optional caption line, a trailing
// caption and a trash button. A click on the trash button emits trashClicked(). The
// model answers the roles below. GUI thread.
class PaneRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        SymbolRole = Qt::UserRole + 100,  // QString
        TintRole,                         // QColor
        BadgeRole,                        // QString, empty: no badge
        SubtitleRole,                     // QString, empty: one line
        TrailingRole,                     // QString
    };

    explicit PaneRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the trash button of a row drawn in `rowRect` sits.
    static QRect trashRect(const QRect &rowRect);
    void setTrashToolTip(const QString &text) { m_trashToolTip = text; }

Q_SIGNALS:
    void trashClicked(const QModelIndex &index);

private:
    QString m_trashToolTip;
};
