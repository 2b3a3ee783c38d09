#include "model/NetWorthItemEntity.h"

TILLWISE_DEFINE_STORED_RECORD(NetWorthItemEntity, NET_WORTH_ITEM_ENTITY_FIELDS)
