#include "widgets/OtherCurrencyNote.h"

#include "core/CalendarDates.h"
#include "localization/L10n.h"
#include "stores/TransactionStore.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>

OtherCurrencyNote::OtherCurrencyNote(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("otherCurrencyNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text->setObjectName(QStringLiteral("otherCurrencyNoteText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    MacTextStyle::apply(m_text, MacTextStyle::Style::callout);
    MacTextStyle::setColour(m_text, MacTextStyle::secondary(this));
    m_icon->setPixmap(
        SymbolIcons::tinted(u"info.circle", m_text->fontMetrics().height(), MacTextStyle::secondary(this)));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void OtherCurrencyNote::setLeftOut(qsizetype leftOut, const QString &currencyCode)
{
    if (leftOut > 0)
        m_text->setText(L10n::amounts_other_currency_not_counted(currencyCode));
    setVisible(leftOut > 0);
}

void OtherCurrencyNote::follow(TransactionStore &store, const std::optional<QUuid> &entityId, const MadeOf &madeOf)
{
    const QString currency = store.currencyCode(entityId);
    // The count is cached with the counted rows: most ledgers have none to look for.
    if (store.otherCurrencyCount(entityId) == 0) {
        setLeftOut(0, currency);
        return;
    }
    QList<Transaction> other;
    for (const Transaction &transaction : store.transactions(entityId)) {
        if (!TransactionStore::isInCurrency(transaction, currency))
            other.append(transaction);
    }
    setLeftOut(madeOf ? madeOf(other).size() : other.size(), currency);
}

OtherCurrencyNote::MadeOf OtherCurrencyNote::dated(const QDateTime &from, const QDateTime &until)
{
    return [from, until](const QList<Transaction> &rows) {
        QList<Transaction> kept;
        for (const Transaction &row : rows) {
            if ((!from.isValid() || row.date() >= from) && (!until.isValid() || row.date() < until))
                kept.append(row);
        }
        return kept;
    };
}

OtherCurrencyNote::MadeOf OtherCurrencyNote::months(const QDateTime &reference, int before, std::optional<int> after,
                                                   const QTimeZone &calendar)
{
    // Counted from the month's first day, which every month has.
    const QDateTime first = CalendarDates::startOfMonth(reference, calendar);
    const auto shifted = [&](int count) {
        const std::optional<QDateTime> day = CalendarDates::adding(first, CalendarDates::Component::month, count, calendar);
        return day ? CalendarDates::startOfMonth(*day, calendar) : QDateTime();
    };
    return dated(shifted(-before), after ? shifted(*after) : QDateTime());
}

OtherCurrencyNote::MadeOf OtherCurrencyNote::matching(const TransactionScope &filter,
                                                     const QList<CustomCategory> &customCategories,
                                                     const QTimeZone &calendar)
{
    return [filter, customCategories, calendar](const QList<Transaction> &rows) {
        return filter.filter(rows, calendar, customCategories);
    };
}

QString OtherCurrencyNote::text() const
{
    return isHidden() ? QString() : m_text->text();
}
