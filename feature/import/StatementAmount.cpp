#include "import/StatementAmount.h"

#include "import/ReaderText.h"

#include <QString>

std::optional<Decimal> parseStatementAmount(QStringView text)
{
    qsizetype commas = 0;
    qsizetype points = 0;
    for (QChar c : text) {
        commas += c == u',';
        points += c == u'.';
    }
    // Already plain: read without a copy.
    if (commas == 0 && points <= 1)
        return parsePlainDecimal(text);
    QString plain;
    if (commas > 0 && points > 0) {
        const qsizetype lastComma = text.lastIndexOf(u',');
        const qsizetype lastPoint = text.lastIndexOf(u'.');
        const QChar decimalMark = lastComma > lastPoint ? u',' : u'.';
        const QChar groupMark = decimalMark == u',' ? u'.' : u',';
        if ((decimalMark == u',' ? commas : points) != 1)
            return std::nullopt;
        plain = text.toString();
        plain.remove(groupMark);
        plain.replace(decimalMark, u'.');
    } else if (commas > 1 || points > 1) {
        plain = text.toString();
        plain.remove(commas > 1 ? u',' : u'.');
    } else {
        plain = text.toString();
        plain.replace(u',', u'.');
    }
    return parsePlainDecimal(plain);
}
