/*
 * Joins the first few warnings into one display text.
 */
#include "import/ImportWarning.h"

#include "localization/L10n.h"

#include <QStringList>

QString warningLines(const QList<ImportWarning> &warnings, qsizetype shown)
{
    QStringList lines;
    for (qsizetype i = 0; i < std::min(shown, warnings.size()); ++i)
        lines.append(warnings.at(i).text);
    // With 5 warnings and 3 shown, the added line counts the other 2.
    if (warnings.size() > shown)
        lines.append(L10n::mac_import_more_warnings(warnings.size() - shown));
    return lines.join(u'\n');
}
