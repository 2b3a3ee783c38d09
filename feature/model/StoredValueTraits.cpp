/*
 * Converts between stored SQL values and UUIDs, decimals and dates. Null and text that does not
 * parse give a default value instead of an error, so callers cannot tell the two apart.
 */
#include "model/StoredValueTraits.h"

#include "core/UuidText.h"

QString StoredValueCodec::uuidSqlText(const QUuid &uuid)
{
    return uuidText(uuid);
}

QUuid StoredValueCodec::uuidFromSql(const QVariant &value)
{
    if (value.isNull())
        return QUuid();
    return parseUuid(value.toString()).value_or(QUuid());
}

Decimal StoredValueCodec::decimalFromSql(const QVariant &value)
{
    if (value.isNull())
        return Decimal();
    // Text is the stored form; a number written by someone else is read as well.
    if (value.typeId() == QMetaType::QString)
        return Decimal::parse(value.toString()).value_or(Decimal());
    // Integers skip the double path, which is exact only up to 2^53.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return Decimal(qint64(value.toLongLong()));
    return Decimal::fromDouble(value.toDouble()).value_or(Decimal());
}

QDateTime StoredValueCodec::dateFromSql(const QVariant &value)
{
    // Without this check a null would convert to 0 and read as the start of 1970.
    if (value.isNull())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}
