#include "model/TransactionEntity.h"

TILLWISE_DEFINE_STORED_RECORD(TransactionEntity, TRANSACTION_ENTITY_FIELDS)
