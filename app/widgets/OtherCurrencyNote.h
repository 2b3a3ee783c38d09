#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class TransactionStore;

// The one line a section shows while some of its entity's rows are in another currency
// than the entity's own: those rows are left out of the section's figures
// (TransactionStore::countedTransactions), never added to them as if they were in its
// currency. Hidden while there are none. GUI thread.
class OtherCurrencyNote : public QWidget
{
    Q_OBJECT

public:
    explicit OtherCurrencyNote(QWidget *parent = nullptr);

    // Shown when `leftOut` rows are in another currency than `currencyCode`.
    void setLeftOut(qsizetype leftOut, const QString &currencyCode);
    // The same from the store, for the entity (none: all of them).
    void follow(TransactionStore &store, const std::optional<QUuid> &entityId);
    QString text() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
};
