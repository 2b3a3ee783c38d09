#include "model/ColumnMappingProfile.h"

TILLWISE_DEFINE_STORED_RECORD(ColumnMappingProfile, COLUMN_MAPPING_PROFILE_FIELDS)
