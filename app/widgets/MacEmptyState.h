#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What a list, table or chart shows when it has nothing: a symbol (30, tertiary), a
// title (callout, medium) and a detail line (caption, secondary, wrapping within 320,
// centred), 8 apart and padded by 40, the group centred in all the room it is given.
// All three are always laid out, an empty text too. Texts arrive localised and are
// shown as plain text. No state, reads no store. GUI thread.
class MacEmptyState : public QWidget
{
    Q_OBJECT

public:
    static constexpr int symbolSize = 30;
    static constexpr int detailWidth = 320;
    static constexpr int padding = 40;
    static constexpr int spacing = 8;

    MacEmptyState(const QString &symbol, const QString &title, const QString &detail, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString title() const;
    QString detail() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawSymbol();

    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_detail;
};
