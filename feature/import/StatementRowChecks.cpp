#include "import/StatementRowChecks.h"

#include "core/UnicodeText.h"
#include "import/ReaderText.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"


StatementRowChecks::StatementRowChecks(const QDateTime &now)
    : m_earliest(localMidnight(1900, 1, 1).value_or(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)).toMSecsSinceEpoch())
    , m_latest(now.addYears(1).toMSecsSinceEpoch())
{
}

QString StatementRowChecks::capped(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // A copy of the start alone, so that the long text's room goes with it.
    return prefixAtCharacterBoundary(text, limit).toString();
}

bool StatementRowChecks::hasVisibleText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t code = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
            ? QChar::surrogateToUcs4(text[i], text[i + 1])
            : text[i].unicode();
        if (code > 0xFFFF)
            ++i;
        switch (QChar::category(code)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
            continue;
        default:
            return true;
        }
    }
    return false;
}

QString StatementRowChecks::kindAndDayDescription(const Decimal &amount, const QDateTime &date)
{
    const QString day = IcuFormat::date(date, u"dMMMy", L10n::activeLocale());
    return L10n::format(amount.isNegative() ? u"import_description_debit" : u"import_description_credit", {day});
}

static bool capInPlace(QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return false;
    text = StatementRowChecks::capped(text, limit);
    return true;
}

static bool capInPlace(OptionalText &text, qsizetype limit)
{
    if (!text || text->size() <= limit)
        return false;
    text = StatementRowChecks::capped(*text, limit);
    return true;
}

void StatementRowChecks::checkTexts(QString &description, OptionalText &counterparty, OptionalText &communication,
                                    const Decimal &amount, const QDateTime &date, qint64 line,
                                    QList<ImportWarning> &warnings)
{
    // Readers clean their texts already; what one left is taken out here.
    description = withoutControlCharacters(std::move(description));
    if (counterparty)
        counterparty = withoutControlCharacters(*counterparty);
    if (communication)
        communication = withoutControlCharacters(*communication);
    // The warning names the limit of the first text that was cut.
    qsizetype cutAt = 0;
    if (capInPlace(communication, communicationLimit))
        cutAt = communicationLimit;
    if (capInPlace(counterparty, counterpartyLimit))
        cutAt = counterpartyLimit;
    if (capInPlace(description, descriptionLimit))
        cutAt = descriptionLimit;
    if (cutAt > 0)
        warnings.append(ImportWarning{line, L10n::format(u"import_warning_text_shortened", {line, qint64(cutAt)})});
    // A name of nothing but blanks or invisible characters shows as a blank row.
    if (!hasVisibleText(description)) {
        if (counterparty && !hasVisibleText(*counterparty))
            counterparty.reset();
        description = kindAndDayDescription(amount, date);
        warnings.append(ImportWarning{line, L10n::format(u"import_warning_no_text", {line})});
    }
}

bool StatementRowChecks::keepsAmount(const Decimal &amount, qint64 line, QList<ImportWarning> &warnings)
{
    if (TransactionEntryLimits::acceptsAmount(amount))
        return true;
    warnings.append(ImportWarning{line, L10n::format(u"import_warning_line_skipped", {line, amountTooLargeDetail()})});
    return false;
}

QString StatementRowChecks::amountTooLargeDetail()
{
    return L10n::format(u"import_warning_detail_amount_too_large",
                        {MoneyText::euroFormatted(TransactionEntryLimits::largestAmount())});
}

void StatementRowChecks::checkDate(const QDateTime &date, qint64 line, QList<ImportWarning> &warnings) const
{
    const qint64 at = date.toMSecsSinceEpoch();
    if (at >= m_earliest && at <= m_latest)
        return;
    const QString day = IcuFormat::date(date, u"dMMMy", L10n::activeLocale());
    warnings.append(ImportWarning{line, L10n::format(u"import_warning_unlikely_date", {line, day})});
}
