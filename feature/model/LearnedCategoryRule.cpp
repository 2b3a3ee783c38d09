#include "model/LearnedCategoryRule.h"

TILLWISE_DEFINE_STORED_RECORD(LearnedCategoryRule, LEARNED_CATEGORY_RULE_FIELDS)
