#include "stores/CommunityCategorySource.h"

#include "persistence/ModelContext.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

CommunityCategorySource::~CommunityCategorySource() = default;

QList<std::shared_ptr<SyncedCategoryEntity>> CommunityCategorySource::fetchCachedCategories(ModelContext &context)
{
    auto fetched = context.fetch(FetchDescriptor<SyncedCategoryEntity>());
    if (!fetched)
        return {};
    QList<std::shared_ptr<SyncedCategoryEntity>> records = fetched.value();
    // The C locale's collator ignores the numeric mode; English collates as the root does.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each key read once, not once per comparison.
    QList<std::pair<QString, std::shared_ptr<SyncedCategoryEntity>>> keyed;
    keyed.reserve(records.size());
    for (auto &record : records)
        keyed.append({record->key(), std::move(record)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
    records.clear();
    for (auto &entry : keyed)
        records.append(std::move(entry.second));
    return records;
}
