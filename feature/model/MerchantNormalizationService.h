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

    // A name is read from at most this many UTF-16 units of its text (cut at a
    // character boundary): the readers keep descriptions and counterparties within it,
    // and an older stored text of any length then costs what a long name costs.
    static constexpr qsizetype longestInput = 1000;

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
