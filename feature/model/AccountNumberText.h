#pragma once

#include <QString>
#include <QStringView>

// An account number as the window shows it: a valid IBAN in groups of four, twelve digits
// (a Belgian account number of before the IBAN, as CODA writes it) as "138-5361522-15",
// any other number as it is written. Any thread.
namespace AccountNumberText {

QString shown(QStringView written);

} // namespace AccountNumberText
