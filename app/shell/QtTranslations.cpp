/*
 * Loads Qt's base translation table for the active language and layers a second translator over it
 * that fills gaps in one context. A lookup reaches the fallback first; an empty answer from it
 * sends Qt on to the table itself.
 */
#include "shell/QtTranslations.h"

#include "localization/L10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstring>

ContextFallbackTranslator::ContextFallbackTranslator(const QTranslator &table, QObject *parent)
    : QTranslator(parent), m_table(table)
{
}

QString ContextFallbackTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                             int n) const
{
    // Qt 6 names the chooser's type texts under the icon provider; older tables under the chooser.
    if (context && std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        const QString own = m_table.translate(context, sourceText, disambiguation, n);
        if (!own.isEmpty())
            return own;
        const QString older = m_table.translate("QFileDialog", sourceText, disambiguation, n);
        // The last try drops the disambiguation, for tables that hold the text without one.
        return older.isEmpty() ? m_table.translate("QFileDialog", sourceText, nullptr, n) : older;
    }
    // Other contexts get a null string, which makes Qt ask the next installed translator.
    return {};
}

bool QtTranslations::install(QCoreApplication &app)
{
    auto *table = new QTranslator(&app);
    // Only the language part is kept: "de_AT" becomes "de", so the table sought is "qtbase_de".
    const QString language = L10n::activeLocale().name().section(QLatin1Char('_'), 0, 0);
    if (!table->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete table;
        return false;
    }
    app.installTranslator(table);
    // Installed last, so asked first.
    app.installTranslator(new ContextFallbackTranslator(*table, &app));
    return true;
}
