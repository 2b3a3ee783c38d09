#pragma once

#include "model/BankSource.h"

#include <QStringView>

// The bank a statement's own account names: a Belgian IBAN's bank code, an old Belgian
// account number's first three digits, or one of the six banks' BIC written in it.
// `unknown` for anything else. Any thread.
BankSource statementBank(QStringView accountIdentification);
