#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

class LanguageModel;

// Asks the on-device language model for a receipt's merchant, total and date. Blocks
// while the model answers: call it from a worker thread.
class ReceiptAIExtractor
{
public:
    struct Extraction
    {
        std::optional<QString> merchantName;   // as the model wrote it, not trimmed
        std::optional<Decimal> totalAmount;    // none when not finite or too large for a Decimal
        std::optional<QDate> date;             // none when no date format reads the whole text
    };

    static constexpr qsizetype promptCharacters = 2000;   // user characters of the raw text

    // The model's answer, or none with `failure` set to the reason.
    std::optional<Extraction> extract(const QString &rawText, LanguageModel &model, QString *failure = nullptr) const;

    static QString instructions();
    static QString prompt(const QString &rawText);
};
