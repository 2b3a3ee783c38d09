#include "model/InterEntityTransfer.h"

TILLWISE_DEFINE_STORED_RECORD(InterEntityTransfer, INTER_ENTITY_TRANSFER_FIELDS)
