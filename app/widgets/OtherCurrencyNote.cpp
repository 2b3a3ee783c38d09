#include "widgets/OtherCurrencyNote.h"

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

void OtherCurrencyNote::follow(TransactionStore &store, const std::optional<QUuid> &entityId)
{
    setLeftOut(store.otherCurrencyCount(entityId), store.currencyCode(entityId));
}

QString OtherCurrencyNote::text() const
{
    return isHidden() ? QString() : m_text->text();
}
