#include "model/CustomCategoryEntity.h"

TILLWISE_DEFINE_STORED_RECORD(CustomCategoryEntity, CUSTOM_CATEGORY_ENTITY_FIELDS)
