/*
 * Chooses the stored form of a text that fits its counts. takesOne() asks ICU's plural rule for a
 * language whether a count is "one", and formKey() joins those answers into a key suffix, going
 * back to the plain key when the bundle has no text for that form. countPositions() answers from a
 * table built once, on first use, out of the catalogue.
 */
#include "localization/PluralChoice.h"

#include "localization/L10nBundle.h"
#include "localization/L10nCatalog.h"

#include <QHash>
#include <QStringList>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// The argument positions of the counts of every key that has them, from the catalogue.
const QHash<QStringView, QList<int>> &positionsByKey()
{
    static const QHash<QStringView, QList<int>> positions = [] {
        QHash<QStringView, QList<int>> found;
        for (const L10nCatalog::Entry &entry : L10nCatalog::entries()) {
            // A substring test that only skips keys without counts; the comparison of whole tokens
            // below decides which positions are taken.
            if (!entry.kinds.contains(u"count"))
                continue;
            QList<int> counts;
            int position = 0;
            for (const QStringView kind : entry.kinds.tokenize(u',')) {
                if (kind == u"count")
                    counts.append(position);
                // Other kinds move the position on too, so a count in second place is stored as 1.
                ++position;
            }
            found.insert(entry.key, counts);
        }
        return found;
    }();
    return positions;
}

} // namespace

bool PluralChoice::takesOne(qint64 count, QStringView language)
{
    if (count < 0)
        return false;
    // One rule object per language and thread: ICU does not promise that one is shareable.
    thread_local QHash<QString, std::shared_ptr<icu::PluralRules>> rulesByLanguage;
    // A reference into the hash, so that the reset() below fills the cache. After a failure the
    // entry stays null and the next call tries again.
    std::shared_ptr<icu::PluralRules> &rules = rulesByLanguage[language.toString()];
    if (!rules) {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = language.toUtf8();
        rules.reset(icu::PluralRules::forLocale(icu::Locale(name.constData()), status));
        if (U_FAILURE(status))
            rules.reset();
    }
    if (!rules)
        return count == 1;
    return rules->select(double(count)) == icu::UnicodeString(u"one");
}

bool PluralChoice::takesOne(qint64 count)
{
    return takesOne(count, L10nBundle::module().preferredLocalization());
}

QString PluralChoice::formKey(QStringView key, const QList<qint64> &counts)
{
    const L10nBundle &bundle = L10nBundle::module();
    const QString language = bundle.preferredLocalization();
    QStringList words;
    bool anyOne = false;
    for (const qint64 count : counts) {
        const bool one = takesOne(count, language);
        anyOne = anyOne || one;
        words.append(one ? u"one"_qs : u"other"_qs);
    }
    if (!anyOne)
        return key.toString();
    // In English the counts {1, 5} give "_one_other", and {1} alone gives "_one".
    const QString form = key.toString() + (counts.size() == 1 ? u"_one"_qs : u"_"_qs + words.join(u'_'));
    return bundle.text(language, form) ? form : key.toString();
}

QList<int> PluralChoice::countPositions(QStringView key)
{
    return positionsByKey().value(key);
}
