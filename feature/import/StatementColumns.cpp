#include "import/StatementColumns.h"

#include "import/ColumnClassifier.h"

bool hasStatementColumns(const ImportResult &result)
{
    const QList<DetectedColumn> columns = result.mappingColumns();
    if (columns.size() < 2)
        return false;
    const QList<QStringList> rows = result.sampleRows(ImportResult::keptHeadRows);
    const ColumnClassifier classifier;
    bool dates = false;
    bool amounts = false;
    const auto take = [&](ColumnRole role) {
        dates = dates || role == ColumnRole::date;
        amounts = amounts || role == ColumnRole::amount || role == ColumnRole::debit || role == ColumnRole::credit;
    };
    for (const DetectedColumn &column : columns) {
        QStringList values;
        for (const QStringList &row : rows) {
            if (column.id >= 0 && column.id < row.size()) {
                const QString value = row.at(column.id).trimmed();
                if (!value.isEmpty())
                    values.append(value);
            }
        }
        if (values.isEmpty())
            values = column.sampleValues;
        take(column.assignedRole);
        take(classifier.classifyHeader(column.header).first);
        take(classifier.classifyValues(values).first);
    }
    return dates && amounts;
}
