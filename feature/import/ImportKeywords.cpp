/*
 * Turns the built-in UTF-16 word tables into string lists that are looked up by name. The map is
 * built once, on first use, and shared by later lookups.
 */
#include "import/ImportKeywords.h"

#include <QHash>

#include <iterator>

namespace {

struct ImportKeywordList
{
    const char16_t *name;
    const char16_t *const *entries;
    size_t count;
};

#include "import/ImportKeywords.inc"

const QHash<QString, QStringList> &allLists()
{
    static const QHash<QString, QStringList> lists = [] {
        QHash<QString, QStringList> result;
        for (const ImportKeywordList &list : importKeywordLists) {
            QStringList entries;
            for (size_t i = 0; i < list.count; ++i)
                entries << QString::fromUtf16(list.entries[i]);
            result.insert(QString::fromUtf16(list.name), entries);
        }
        return result;
    }();
    return lists;
}

} // namespace

const QStringList &ImportKeywords::list(QStringView name)
{
    // The function returns a reference, so the empty answer for an unknown name has to outlive the
    // call.
    static const QStringList none;
    const auto &lists = allLists();
    const auto it = lists.constFind(name.toString());
    return it == lists.constEnd() ? none : *it;
}

QStringList ImportKeywords::listNames()
{
    QStringList names;
    // Read from the table itself, because a QHash would not keep the file order.
    for (const ImportKeywordList &list : importKeywordLists)
        names << QString::fromUtf16(list.name);
    return names;
}
