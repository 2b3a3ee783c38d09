/*
 * Maps each bank source to its stored text, its display text and its hash. The bank names double
 * as raw values, so changing one changes both what is stored and what is shown.
 */
#include "model/BankSource.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

// Declaration order.
constexpr QStringView kRawValues[] = {
    u"Crelan", u"BNP Paribas Fortis", u"Belfius", u"KBC", u"ING Belgium", u"Argenta", u"Manual", u"Unknown",
};

} // namespace

TILLWISE_RAW_VALUES(BankSource, kRawValues)

QString displayName(BankSource source)
{
    switch (source) {
    case BankSource::manual:
        return L10n::string(u"bank_source_manual");
    case BankSource::unknown:
        return L10n::string(u"bank_source_unknown");
    default:
        return rawValue(source);
    }
}

size_t qHash(BankSource source, size_t seed) noexcept
{
    // The enum value is the position in the list: kbc is 3 and hashes "KBC". Both orders must
    // therefore stay the same.
    return qHash(kRawValues[qsizetype(source)], seed);
}
