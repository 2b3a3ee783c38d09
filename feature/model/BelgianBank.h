#pragma once

#include <QString>

// One row of the Belgian bank directory: a BIC (or the placeholder the list carries)
// and the bank's name in up to four languages; an absent name is the empty text.
struct BelgianBank
{
    QString bic;
    QString nl;
    QString fr;
    QString de;
    QString en;

    // The name in the current locale's language (nl, fr, de; English otherwise),
    // falling back to the first non-empty of Dutch, French, English, German.
    QString localizedName() const;

    bool operator==(const BelgianBank &) const = default;
};
