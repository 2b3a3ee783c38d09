/*
 * Finds the language folders among the compiled-in resources and answers lookups by language and
 * key. The constructor lists the folders without reading them; text() loads a table on its first
 * use and afterwards just reads it. matchLocalizations() maps the user's languages to the shipped
 * ones, and preferredLocalizations() keeps its last answer per thread. m_localizations and
 * m_tables run in parallel, so an index found in the first is used on the second.
 */
#include "localization/L10nBundle.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <optional>

static const char bundleDir[] = ":/NorravelFeature_NorravelFeature.bundle";
static const char developmentLocalization[] = "en";

// A text as the table writes it, with "\n", "\t" and "\<c>" read back; most have none.
static QString unescapeTableText(QByteArrayView text)
{
    if (!text.contains('\\'))
        return QString::fromUtf8(text);
    const QString escaped = QString::fromUtf8(text);
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        // The character after a backslash is consumed together with it, so an escaped backslash
        // followed by "n" gives a backslash and an "n", not a line break. A lone backslash at the
        // end has nothing to escape and is kept.
        if (c == u'\\' && i + 1 < escaped.size()) {
            const QChar n = escaped[++i];
            out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
        } else {
            out += c;
        }
    }
    return out;
}

// One "key<TAB>text" a line; lines without a key are skipped. Read from the bytes: the
// table is UTF-8 and both separators are ASCII, so no line is converted but its two parts.
static QHash<QString, QString> readTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    // A table that cannot be opened acts as an empty one, so its lookups give nullopt and L10n
    // shows the keys.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QByteArray content = file.readAll();
    // The views below point into content, which therefore has to live until the loop ends; the
    // table itself holds converted copies.
    const QByteArrayView all(content);
    table.reserve(all.count('\n') + 1);
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\n', start);
        // The last line may lack its line break.
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        const qsizetype tab = line.indexOf('\t');
        // Covers both no tab (-1) and an empty key (0).
        if (tab <= 0)
            continue;
        // The first tab ends the key; later ones belong to the text. If a key occurs twice, the
        // later line wins.
        table.insert(unescapeTableText(line.first(tab)), unescapeTableText(line.sliced(tab + 1)));
    }
    return table;
}

L10nBundle::L10nBundle()
{
    // Resources linked from a static library may not register themselves, so this has to come
    // before the folder is looked up.
    Q_INIT_RESOURCE(l10n_tables);
    const QDir dir(QString::fromLatin1(bundleDir));
    if (!dir.exists())
        qFatal("unable to find bundle named NorravelFeature_NorravelFeature");
    const QStringList entries = dir.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name);
    for (const QString &entry : entries) {
        // Six is the length of ".lproj": "nl.lproj" becomes "nl".
        m_localizations.append(entry.chopped(6));
        // Held by pointer because a std::once_flag can be neither copied nor moved, which a
        // growing vector would require.
        m_tables.push_back(std::make_unique<Table>());
        m_tables.back()->path = dir.filePath(entry + QStringLiteral("/Localizable.tsv"));
    }
}

const L10nBundle &L10nBundle::module()
{
    static const L10nBundle bundle;
    return bundle;
}

// With "de", "en", "fr" and "nl" shipped, the preferences "nl-BE", "nl", "fr" give "nl", "fr": the
// first matches by its language part, the second is a duplicate and is dropped.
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
    // Keeps the result from being empty, which preferredLocalization() relies on when it takes the
    // first item.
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
    // One copy per thread needs no lock. It is not tied to an instance, which works because
    // module() holds the single one.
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
    const qsizetype at = m_localizations.indexOf(localization);
    if (at < 0)
        return std::nullopt;
    Table &table = *m_tables[size_t(at)];
    // Threads that arrive during the first read wait for it here; after that the hash is not
    // written again, so the lookup below needs no lock.
    std::call_once(table.read, [&table] { table.texts = readTable(table.path); });
    const auto it = table.texts.constFind(key.toString());
    if (it == table.texts.cend())
        return std::nullopt;
    return *it;
}
