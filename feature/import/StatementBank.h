#pragma once

#include "model/BankSource.h"

#include <QStringView>

#include <optional>

// The bank a statement's own account names: a Belgian IBAN's bank code, an old Belgian
// account number's first three digits, or one of the six banks' BIC written in it.
// `unknown` for anything else. Any thread.
BankSource statementBank(QStringView accountIdentification);

struct ImportResult;

// Names the bank of a statement read: `layout` when given (what the file's layout tells),
// else the bank the reader named, else the one its own account number names
// (statementBank); the rows the reader left without a bank take it.
void nameStatementBank(ImportResult &result, std::optional<BankSource> layout = std::nullopt);
