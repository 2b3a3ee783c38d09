#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// A symbol followed by a text, both in one colour (the text's own colour when none is
// given), as the sections' status lines show them. GUI thread.
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolLabel(QWidget *parent = nullptr);

    void set(const QString &symbol, const QString &text, const QColor &tint = QColor());
    void setTextFont(const QFont &font);
    QString symbol() const { return m_symbol; }
    QString text() const;
    QColor tint() const { return m_tint; }

private:
    QLabel *m_icon;
    QLabel *m_text;
    QString m_symbol;
    QColor m_tint;
};
