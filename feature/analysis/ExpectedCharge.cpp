/*
 * Builds the text identity of an expected payment from its key and due date.
 */
#include "analysis/ExpectedCharge.h"

#include <charconv>

QString ExpectedCharge::identity(const QString &counterpartyKey, const QDateTime &dueDate)
{
    const double seconds = double(dueDate.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    // Whole seconds come out without a point, so 86400 becomes "86400.0", while 1500 milliseconds
    // already read "1.5".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return counterpartyKey + u'|' + text;
}

QString ExpectedCharge::id() const
{
    return identity(counterpartyKey, dueDate);
}
