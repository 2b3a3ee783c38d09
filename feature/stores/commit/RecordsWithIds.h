#pragma once

#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>

// The stored records with these ids (every copy of an id), read in slices within SQLite's
// bound-parameter limit, in row order. The context's thread.
StoreResult<QList<std::shared_ptr<TransactionEntity>>> recordsWithIds(ModelContext &context, const QSet<QUuid> &ids);
