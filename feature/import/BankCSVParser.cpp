/*
 * Gives the bank readers' base class its out-of-line virtual destructor.
 */
#include "import/BankCSVParser.h"

BankCSVParser::~BankCSVParser() = default;
