#include "import/StatementBank.h"

#include "import/ImportResult.h"
#include "model/BankSourceFromBank.h"
#include "model/BelgianBankDirectory.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace {

BankSource bankOfCode(QStringView code)
{
    if (std::optional<BelgianBank> bank = BelgianBankDirectory::bankForCode(code)) {
        if (std::optional<BankSource> source = bankSourceFromBank(*bank))
            return *source;
    }
    return BankSource::unknown;
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

BankSource statementBank(QStringView accountIdentification)
{
    QString upper = accountIdentification.toString().toUpper();
    upper.remove(u' ');
    upper.remove(u'-');
    if (upper.startsWith(u"BE") && upper.size() >= 7) {
        if (const BankSource source = bankOfCode(QStringView(upper).sliced(4, 3)); source != BankSource::unknown)
            return source;
    }
    // The account number of before the IBAN: bank code, account, check digits.
    if (upper.size() == 12 && allDigits(upper)) {
        if (const BankSource source = bankOfCode(QStringView(upper).first(3)); source != BankSource::unknown)
            return source;
    }
    static const std::pair<const char16_t *, BankSource> bics[] = {
        {u"KREDBEBB", BankSource::kbc},     {u"BBRUBEBB", BankSource::ing},
        {u"ARSPBE22", BankSource::argenta}, {u"GEBABEBB", BankSource::fortis},
        {u"GKCCBEBB", BankSource::belfius}, {u"NICABEBB", BankSource::crelan},
    };
    for (const auto &[bic, source] : bics) {
        if (upper.contains(QStringView(bic)))
            return source;
    }
    return BankSource::unknown;
}

void nameStatementBank(ImportResult &result, std::optional<BankSource> layout)
{
    BankSource bank = layout.value_or(result.detectedBank);
    // Longer than any account identification with its BIC: it names no bank.
    constexpr qsizetype longestIdentification = 100;
    if (bank == BankSource::unknown && result.sourceAccountNumber
        && result.sourceAccountNumber->size() <= longestIdentification)
        bank = statementBank(*result.sourceAccountNumber);
    result.detectedBank = bank;
    if (bank == BankSource::unknown)
        return;
    for (Transaction &row : result.transactions) {
        if (row.bankSource() == BankSource::unknown)
            row.setBankSource(bank);
    }
}
