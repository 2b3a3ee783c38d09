#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The feature module's localisation tables, compiled in as Qt resources under
// ":/NorravelFeature_NorravelFeature.bundle/<language>.lproj/Localizable.tsv".
// Each language's table is read once per process, when a text of it is first asked for
// (a command reads one or two of them, not every one), and never changed afterwards, so
// reading from any thread is safe.
class L10nBundle
{
public:
    static const L10nBundle &module();

    // The languages that ship, sorted ("de", "en", ...).
    const QStringList &localizations() const { return m_localizations; }

    // The shipped languages in the order of the user's preferred languages
    // (QLocale().uiLanguages(), which follows LANGUAGE and LANG), negotiated again
    // whenever the default locale changes; English alone when none of them ships.
    QStringList preferredLocalizations() const;
    // The first of preferredLocalizations().
    QString preferredLocalization() const;

    // The text of `key` in `localization`, or nullopt when that table lacks it.
    std::optional<QString> text(QStringView localization, QStringView key) const;

    // Picks from `shipped` by `preferred` (language tags such as "nl-BE" or "fr"):
    // an exact match, else a shipped language equal to the tag's language part.
    static QStringList matchLocalizations(const QStringList &shipped, const QStringList &preferred);

private:
    L10nBundle();

    struct Table
    {
        QString path;
        std::once_flag read;
        QHash<QString, QString> texts;
    };
    QStringList m_localizations;
    std::vector<std::unique_ptr<Table>> m_tables;  // in the order of m_localizations
};
