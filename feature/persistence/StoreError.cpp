#include "persistence/StoreError.h"

#include "localization/L10n.h"

StoreError::StoreError(Kind kind, QString detail, QString key)
    : m_kind(kind), m_detail(std::move(detail)), m_key(key.isEmpty() ? QStringLiteral("common_error") : std::move(key))
{
}

QString StoreError::localizedDescription() const
{
    const QString text = L10n::string(m_key.isEmpty() ? QStringLiteral("common_error") : m_key);
    if (m_detail.isEmpty())
        return text;
    return text + QStringLiteral(" (") + m_detail + QLatin1Char(')');
}
