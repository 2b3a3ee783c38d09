#include "model/FinancialEntity.h"

TILLWISE_DEFINE_STORED_RECORD(FinancialEntity, FINANCIAL_ENTITY_FIELDS)
