#pragma once

#include "import/ImportResult.h"

// Whether a CSV result's kept head holds a column of dates and one of amounts (or of
// debits or credits), by header or by values: what a statement needs before its columns
// are worth mapping. A letter or a word list has neither. Never throws; any thread.
bool hasStatementColumns(const ImportResult &result);
