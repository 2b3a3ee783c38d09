#include "stores/BackupImportSummary.h"

#include "localization/L10n.h"

QString BackupImportSummary::description() const
{
    QString text = L10n::backup_import_summary(totalInserted(), totalSkipped());
    if (textsCut > 0)
        text += QLatin1Char('\n') + L10n::backup_import_texts_cut(textsCut);
    if (recordTextsCut > 0)
        text += QLatin1Char('\n') + L10n::backup_import_record_texts_cut(recordTextsCut);
    if (amountsLeftOut > 0)
        text += QLatin1Char('\n') + L10n::backup_import_amounts_left_out(amountsLeftOut);
    return text;
}
