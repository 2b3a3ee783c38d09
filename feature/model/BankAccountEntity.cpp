#include "model/BankAccountEntity.h"

TILLWISE_DEFINE_STORED_RECORD(BankAccountEntity, BANK_ACCOUNT_ENTITY_FIELDS)
