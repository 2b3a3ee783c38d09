/*
 * Borrows the charge's identity format, so both kinds of id are built alike.
 */
#include "analysis/ExpectedIncome.h"

#include "analysis/ExpectedCharge.h"

QString ExpectedIncome::id() const
{
    return ExpectedCharge::identity(counterpartyKey, dueDate);
}
