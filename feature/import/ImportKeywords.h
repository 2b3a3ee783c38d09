#pragma once

#include <QStringList>
#include <QStringView>

// The fixed word lists of the import heuristics (import-keywords.tsv).
namespace ImportKeywords {

// The entries of the list in file order; empty for a name that is no list.
const QStringList &list(QStringView name);
// Every list name, in file order.
QStringList listNames();

} // namespace ImportKeywords
