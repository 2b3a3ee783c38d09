#pragma once

#include "model/BankSource.h"
#include "model/BelgianBank.h"

#include <optional>

// The statement bank source of a directory row, found by the bank's name (Dutch, French
// and English joined, upper-cased); none for a bank without a statement reader.
// Never `manual` or `unknown`.
std::optional<BankSource> bankSourceFromBank(const BelgianBank &bank);
