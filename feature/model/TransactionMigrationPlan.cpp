#include "model/TransactionMigrationPlan.h"

#include "model/ColumnMappingProfile.h"
#include "model/LearnedCategoryRule.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"

namespace {

QList<const RecordSchema *> firstTypes(qsizetype count)
{
    const QList<const RecordSchema *> all = {&TransactionEntity::schemaMetadata(),
                                             &LearnedCategoryRule::schemaMetadata(),
                                             &SavingsGoalEntity::schemaMetadata(),
                                             &ColumnMappingProfile::schemaMetadata()};
    return all.first(count);
}

} // namespace

Schema TransactionSchemaV1::schema() { return Schema(firstTypes(1), SchemaVersion{1, 0, 0}); }
Schema TransactionSchemaV2::schema() { return Schema(firstTypes(2), SchemaVersion{2, 0, 0}); }
Schema TransactionSchemaV3::schema() { return Schema(firstTypes(3), SchemaVersion{3, 0, 0}); }
Schema TransactionSchemaV4::schema() { return Schema(firstTypes(4), SchemaVersion{4, 0, 0}); }
Schema TransactionSchemaV5::schema() { return Schema(firstTypes(4), SchemaVersion{5, 0, 0}); }

QList<Schema> TransactionMigrationPlan::schemas()
{
    return {TransactionSchemaV1::schema(), TransactionSchemaV2::schema(), TransactionSchemaV3::schema(),
            TransactionSchemaV4::schema(), TransactionSchemaV5::schema()};
}

QList<MigrationStage> TransactionMigrationPlan::stages()
{
    QList<MigrationStage> list;
    const QList<Schema> all = schemas();
    for (qsizetype i = 1; i < all.size(); ++i)
        list.append(MigrationStage{all.at(i - 1).version(), all.at(i).version()});
    return list;
}
