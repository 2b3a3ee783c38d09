#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Turns a raw counterparty or description text into one short, display-ready
// merchant name. Stateless: the known-merchant table and the name cache are
// process-wide, so every instance behaves alike and all members are static.
class MerchantNormalizationService
{
public:
    struct KnownMerchant
    {
        QString pattern;       // lower case
        QString displayName;
    };

    // The stored table sorted by pattern length, longest first (stable).
    static const QList<KnownMerchant> &knownMerchants();

    // Cached normalisation; safe from any thread.
    static QString normalize(const QString &text);
    // The uncached computation behind normalize().
    static QString computeNormalized(QStringView text);
    // Pattern-based cleaning used when no known merchant matches.
    static QString cleanMerchantName(QStringView text);

    // Whether `pattern` occurs in `lowerText` as a word of its own: neither
    // preceded nor followed by a letter or mark (digits and punctuation delimit).
    static bool containsAsWord(QStringView lowerText, QStringView pattern);
};
