#pragma once

#include "core/Decimal.h"
#include "core/OptionalText.h"
#include "import/ImportWarning.h"
#include "model/TransactionEntryLimits.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

// What every statement reader does to a row before it stores it, whatever the file holds:
// - its texts are capped (descriptionLimit, counterpartyLimit, communicationLimit, in
//   UTF-16 units), cut at a character boundary (a surrogate pair or a letter with its
//   marks stays whole), with one warning for the row;
// - a row left with no visible text is described by its kind (debit or credit) and its
//   day in the user's language, with a warning;
// - a date before 1900 or more than a year after the reading is kept with a warning;
// - a row of an amount above the ledger's limit is left out with a warning (keepsAmount).
// Control characters left in a text are taken out first (withoutControlCharacters of
// ReaderText.h). Not thread-safe; one per read.
class StatementRowChecks
{
public:
    // The ledger's own (TransactionEntryLimits), which the store keeps to whatever the
    // road; a reader applies them first to warn of the row.
    static constexpr qsizetype descriptionLimit = TransactionEntryLimits::descriptionLimit;
    static constexpr qsizetype counterpartyLimit = TransactionEntryLimits::counterpartyLimit;
    static constexpr qsizetype communicationLimit = TransactionEntryLimits::communicationLimit;

    // `now`: the moment of reading, from which "a year ahead" counts.
    explicit StatementRowChecks(const QDateTime &now);

    // The checks of the texts, warnings about the row on `line` appended to `warnings`.
    void checkTexts(QString &description, OptionalText &counterparty, OptionalText &communication,
                    const Decimal &amount, const QDateTime &date, qint64 line, QList<ImportWarning> &warnings);
    // Whether the row's amount is one the ledger takes (TransactionEntryLimits); a row
    // above the limit is to be left out, and the warning that says so is appended.
    [[nodiscard]] static bool keepsAmount(const Decimal &amount, qint64 line, QList<ImportWarning> &warnings);
    // The detail of import_warning_line_skipped for such a row, for readers that word
    // their left-out lines themselves.
    static QString amountTooLargeDetail();
    // Warns of a date outside 1900 to a year from now.
    void checkDate(const QDateTime &date, qint64 line, QList<ImportWarning> &warnings) const;

    // The longest start of `text` of at most `limit` UTF-16 units that ends at a
    // character boundary; the text itself (shared) when it fits. The cut text holds only
    // its own characters, not the room of the whole.
    static QString capped(const QString &text, qsizetype limit);
    // Whether the text shows anything: a character that is no space, separator, control
    // or format character.
    static bool hasVisibleText(QStringView text);
    // "Debit on 15 Jan 2024" / "Credit on …" in the user's language.
    static QString kindAndDayDescription(const Decimal &amount, const QDateTime &date);

private:
    qint64 m_earliest;  // 1 January 1900, local midnight, in ms since the epoch
    qint64 m_latest;    // a year after the reading
};
