#include "model/BankSource.h"

#include "localization/L10n.h"

namespace {

// Declaration order.
constexpr QStringView kRawValues[] = {
    u"Crelan", u"BNP Paribas Fortis", u"Belfius", u"KBC", u"ING Belgium", u"Argenta", u"Manual", u"Unknown",
};

} // namespace

QString rawValue(BankSource source)
{
    return kRawValues[qsizetype(source)].toString();
}

template<>
std::optional<BankSource> fromRawValue<BankSource>(QStringView raw)
{
    for (qsizetype i = 0; i < qsizetype(std::size(kRawValues)); ++i) {
        if (kRawValues[i] == raw)
            return BankSource(i);
    }
    return std::nullopt;
}

template<>
const QList<BankSource> &allCases<BankSource>()
{
    static const QList<BankSource> cases = {
        BankSource::crelan, BankSource::fortis, BankSource::belfius, BankSource::kbc,
        BankSource::ing, BankSource::argenta, BankSource::manual, BankSource::unknown,
    };
    return cases;
}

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
    return qHash(kRawValues[qsizetype(source)], seed);
}
