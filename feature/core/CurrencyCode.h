#pragma once

#include <QString>
#include <QStringView>

// Currency codes as the program compares and shows them. A row's code is what its
// statement wrote (ISO 4217, mostly upper case); a file that names none is in euros.
// Any thread.

// Trimmed and upper-cased; "EUR" for an empty code.
QString normalizedCurrencyCode(QStringView code);
// Whether two codes name one currency (as normalised).
bool sameCurrency(QStringView a, QStringView b);
