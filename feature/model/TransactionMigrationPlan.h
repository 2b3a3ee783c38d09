#pragma once

#include "persistence/Schema.h"
#include "persistence/SchemaVersion.h"

#include <QList>

// The schema versions earlier releases declared, kept so their history stays written
// down. No container opens a store with them: every container uses the current schema
// (ModelContainerFactory::schema()) without a migration plan.
struct TransactionSchemaV1
{
    static Schema schema();  // 1.0.0: TransactionEntity
};
struct TransactionSchemaV2
{
    static Schema schema();  // 2.0.0: adds LearnedCategoryRule
};
struct TransactionSchemaV3
{
    static Schema schema();  // 3.0.0: adds SavingsGoalEntity
};
struct TransactionSchemaV4
{
    static Schema schema();  // 4.0.0: adds ColumnMappingProfile
};
struct TransactionSchemaV5
{
    static Schema schema();  // 5.0.0: the classes of 4.0.0
};

// One step between two declared versions; every step is lightweight (new tables and
// columns only, which opening a store adds anyway).
struct MigrationStage
{
    SchemaVersion from;
    SchemaVersion to;
    bool lightweight = true;

    friend bool operator==(const MigrationStage &, const MigrationStage &) = default;
};

struct TransactionMigrationPlan
{
    // V1 to V5, in order.
    static QList<Schema> schemas();
    // V1 → V2, V2 → V3, V3 → V4, V4 → V5.
    static QList<MigrationStage> stages();
};
