#pragma once

#include "core/Decimal.h"
#include "localization/MoneyText.h"

#include <QLocale>
#include <QString>
#include <QStringView>

// An amount for an edit field or its placeholder: the grouping and decimal sign of the
// money texts beside it (MoneyText::locale(), "1.529,73" in every language), 0 to 2
// decimals (rounded half to even), no currency sign; DecimalInput reads it back, as it
// reads an amount typed with either separator. Any thread.
inline QString editableAmount(const Decimal &amount, const QLocale &locale = MoneyText::locale())
{
    // Through text, never a double; at most two decimals, so DecimalInput never takes
    // the fraction for thousands.
    const QString plain = amount.rounded(2).toString();
    const bool negative = plain.startsWith(u'-');
    const QStringView digits = QStringView(plain).mid(negative ? 1 : 0);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1).toString();
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString separator = locale.groupSeparator();
    if (separator.size() == 1 && separator[0].isSpace())
        separator = QStringLiteral(" ");  // a no-break space would not be read back as grouping
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += separator;
        grouped += whole[i];
    }
    QString text = (negative ? locale.negativeSign() : QString()) + grouped;
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return text;
}
