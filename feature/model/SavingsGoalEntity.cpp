#include "model/SavingsGoalEntity.h"

TILLWISE_DEFINE_STORED_RECORD(SavingsGoalEntity, SAVINGS_GOAL_ENTITY_FIELDS)
