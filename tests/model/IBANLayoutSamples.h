#pragma once

#include "model/IBANValidator.h"

#include <QList>
#include <QString>

// IBANs of the registry's examples, one a country, each with a copy whose account part
// breaks the country's layout at one place (a digit for a letter or a letter for a
// digit) and whose check digits are made to fit, so that only the layout refuses it.
namespace ibanlayoutsamples {

struct Sample
{
    const char *country;
    QString valid;
    QString broken;
};

// The check digits that make `iban` pass the MOD 97-10 check.
inline QString withCheckDigits(const QString &iban)
{
    const QString zeroed = iban.left(2) + QStringLiteral("00") + iban.mid(4);
    return iban.left(2) + QString::number(98 - IBANValidator::mod97(zeroed)).rightJustified(2, u'0') + iban.mid(4);
}

inline QString brokenAt(const QString &iban, int at, QChar replacement)
{
    QString broken = iban;
    broken[at] = replacement;
    return withCheckDigits(broken);
}

inline QList<Sample> samples()
{
    struct Row
    {
        const char *country;
        const char *iban;
        int at;
        char replacement;
    };
    static const Row rows[] = {
        {"Netherlands", "NL91ABNA0417164300", 4, '1'},
        {"Germany", "DE89370400440532013000", 6, 'A'},
        {"France", "FR1420041010050500013M02606", 4, 'A'},
        {"United Kingdom", "GB29NWBK60161331926819", 5, '1'},
        {"Spain", "ES9121000418450200051332", 8, 'B'},
        {"Italy", "IT60X0542811101000000123456", 4, '1'},
        {"Austria", "AT611904300234573201", 10, 'C'},
        {"Switzerland", "CH9300762011623852957", 5, 'A'},
        {"Luxembourg", "LU280019400644750000", 4, 'A'},
        {"Ireland", "IE29AIBK93115212345678", 4, '9'},
        {"Portugal", "PT50000201231234567890154", 10, 'X'},
        {"Poland", "PL61109010140000071219812874", 20, 'Z'},
        {"Malta", "MT84MALT011000012345MTLCAST001S", 8, 'A'},
        {"Bulgaria", "BG80BNBG96611020345678", 7, '1'},
        {"Romania", "RO49AAAA1B31007593840000", 4, '1'},
        {"Sweden", "SE4550000000058398257466", 4, 'S'},
        {"Finland", "FI2112345600000785", 6, 'K'},
        {"Denmark", "DK5000400440116243", 6, 'K'},
        {"Norway", "NO9386011117947", 6, 'K'},
        {"Belgium", "BE68539007547034", 6, 'K'},
    };
    QList<Sample> out;
    for (const Row &row : rows) {
        const QString iban = QString::fromLatin1(row.iban);
        out.append({row.country, iban, brokenAt(iban, row.at, QChar::fromLatin1(row.replacement))});
    }
    return out;
}

} // namespace ibanlayoutsamples
