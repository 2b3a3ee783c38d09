#pragma once

#include "model/CustomCategory.h"
#include "model/Transaction.h"
#include "model/TransactionScope.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class TransactionStore;

// The one line a section shows while a row its figures were made of is in another
// currency than the entity's own: such rows are left out of the figures
// (TransactionStore::countedTransactions), never added as if they were in its currency.
// Hidden while there are none. GUI thread.
class OtherCurrencyNote : public QWidget
{
    Q_OBJECT

public:
    // Which of the rows handed to it a section's figures were made of (or would have been,
    // in its currency): it is handed only the rows in another currency.
    using MadeOf = std::function<QList<Transaction>(const QList<Transaction> &)>;

    explicit OtherCurrencyNote(QWidget *parent = nullptr);

    // Shown when `leftOut` rows are in another currency than `currencyCode`.
    void setLeftOut(qsizetype leftOut, const QString &currencyCode);
    // Shown when of the entity's rows (none: all of them) in another currency than its
    // own, `madeOf` keeps any. The one rule every section that adds up rows calls.
    void follow(TransactionStore &store, const std::optional<QUuid> &entityId, const MadeOf &madeOf);
    // The rows dated from `from` up to `until`, not included; an invalid bound is open.
    static MadeOf dated(const QDateTime &from, const QDateTime &until);
    // The rows of whole calendar months: from the month `before` months ahead of
    // `reference`'s own up to the month `after` months after it, not included (after 1:
    // through the reference's month; none: no end).
    static MadeOf months(const QDateTime &reference, int before, std::optional<int> after, const QTimeZone &calendar);
    // The rows the window's filter lets through.
    static MadeOf matching(const TransactionScope &filter, const QList<CustomCategory> &customCategories,
                           const QTimeZone &calendar);
    QString text() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
};
