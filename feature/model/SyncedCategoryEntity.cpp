#include "model/SyncedCategoryEntity.h"

TILLWISE_DEFINE_STORED_RECORD(SyncedCategoryEntity, SYNCED_CATEGORY_ENTITY_FIELDS)
