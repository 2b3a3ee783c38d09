#include "localization/L10nBundle.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <optional>

static const char bundleDir[] = ":/NorravelFeature_NorravelFeature.bundle";
static const char developmentLocalization[] = "en";

static QString unescapeTableText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text[++i];
            out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
        } else {
            out += c;
        }
    }
    return out;
}

static QHash<QString, QString> readTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString content = QString::fromUtf8(file.readAll());
    const QStringList lines = content.split(u'\n', Qt::SkipEmptyParts);
    table.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        table.insert(unescapeTableText(QStringView(line).left(tab)),
                     unescapeTableText(QStringView(line).mid(tab + 1)));
    }
    return table;
}

L10nBundle::L10nBundle()
{
    Q_INIT_RESOURCE(l10n_tables);
    const QDir dir(QString::fromLatin1(bundleDir));
    if (!dir.exists())
        qFatal("unable to find bundle named NorravelFeature_NorravelFeature");
    const QStringList entries = dir.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name);
    for (const QString &entry : entries) {
        const QString code = entry.chopped(6);
        m_localizations.append(code);
        m_tables.insert(code, readTable(dir.filePath(entry + QStringLiteral("/Localizable.tsv"))));
    }
}

const L10nBundle &L10nBundle::module()
{
    static const L10nBundle bundle;
    return bundle;
}

QStringList L10nBundle::matchLocalizations(const QStringList &shipped, const QStringList &preferred)
{
    QStringList result;
    for (const QString &raw : preferred) {
        QString tag = raw;
        tag.replace(u'_', u'-');
        const QString language = tag.section(u'-', 0, 0);
        QString match;
        for (const QString &code : shipped) {
            if (code.compare(tag, Qt::CaseInsensitive) == 0) {
                match = code;
                break;
            }
        }
        if (match.isEmpty()) {
            for (const QString &code : shipped) {
                if (code.compare(language, Qt::CaseInsensitive) == 0) {
                    match = code;
                    break;
                }
            }
        }
        if (!match.isEmpty() && !result.contains(match))
            result.append(match);
    }
    if (result.isEmpty())
        result.append(QString::fromLatin1(developmentLocalization));
    return result;
}

QStringList L10nBundle::preferredLocalizations() const
{
    // Every text of the window asks; negotiating costs a dozen allocations, and the
    // answer only changes with the default locale (the system's is read once).
    struct Negotiated
    {
        QLocale locale;
        QStringList localizations;
    };
    thread_local std::optional<Negotiated> last;
    const QLocale current;
    if (!last || !(last->locale == current))
        last = Negotiated{current, matchLocalizations(m_localizations, current.uiLanguages())};
    return last->localizations;
}

QString L10nBundle::preferredLocalization() const
{
    return preferredLocalizations().constFirst();
}

std::optional<QString> L10nBundle::text(QStringView localization, QStringView key) const
{
    const auto table = m_tables.constFind(localization.toString());
    if (table == m_tables.cend())
        return std::nullopt;
    const auto it = table->constFind(key.toString());
    if (it == table->cend())
        return std::nullopt;
    return *it;
}
