/*
 * Finds the statement source of a directory bank by searching its joined names for known markers.
 */
#include "model/BankSourceFromBank.h"

std::optional<BankSource> bankSourceFromBank(const BelgianBank &bank)
{
    struct Marker
    {
        QStringView text;
        BankSource source;
    };
    // Order matters: the first contained text wins, also inside a longer word.
    static constexpr Marker markers[] = {
        {u"BNP PARIBAS FORTIS", BankSource::fortis},
        {u"BELFIUS", BankSource::belfius},
        {u"KBC", BankSource::kbc},
        {u"ING ", BankSource::ing},
        {u"ARGENTA", BankSource::argenta},
        {u"CRELAN", BankSource::crelan},
    };
    // The joining blanks let "ING " match a Dutch or French name that ends in "ING"; an English
    // one ends the text with no blank after it. The German name is not searched.
    const QString names = (bank.nl + u' ' + bank.fr + u' ' + bank.en).toUpper();
    for (const Marker &marker : markers) {
        if (names.contains(marker.text))
            return marker.source;
    }
    return std::nullopt;
}
