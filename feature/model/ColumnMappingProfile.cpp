/*
 * Remembers how the columns of a CSV layout were mapped and builds the key that recognises the
 * layout again. profileKey() reduces the headers to a signature, while mappingJSON() and
 * decodeMapping() turn the column roles into stored text and back. The record holds only the text,
 * so mapping() decodes it anew at each call. Changing how the signature is built would stop new
 * keys from matching those already stored.
 */
#include "model/ColumnMappingProfile.h"

#include "core/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

TILLWISE_DEFINE_STORED_RECORD(ColumnMappingProfile, COLUMN_MAPPING_PROFILE_FIELDS)

namespace {
// White space that is not a line break: spaces, tabs and the other space separators.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Stricter than toInt(), which also accepts white space around the number. The range is not
// checked here.
bool isDecimalInteger(const QString &name)
{
    qsizetype i = 0;
    if (i < name.size() && (name.at(i) == u'+' || name.at(i) == u'-'))
        ++i;
    if (i == name.size())
        return false;
    for (; i < name.size(); ++i) {
        if (name.at(i) < u'0' || name.at(i) > u'9')
            return false;
    }
    return true;
}
} // namespace

ColumnMappingProfile::ColumnMappingProfile(const QString &profileKey, const QString &bankSource,
                                           const QString &delimiter, qint64 headerRowIndex,
                                           const QString &mappingJSON)
    : ColumnMappingProfile()
{
    setProfileKey(profileKey);
    setBankSource(bankSource);
    setDelimiter(delimiter);
    setHeaderRowIndex(headerRowIndex);
    setMappingJSON(mappingJSON);
    setUsageCount(1);
    // The two times come from separate clock reads, so they need not be equal.
    setCreatedAt(Clock::now());
    setLastUsedAt(Clock::now());
}

std::optional<ColumnMappingProfile::Mapping> ColumnMappingProfile::mapping() const
{
    return decodeMapping(mappingJSON());
}

// Headers " Date" and "Amount" give "amount|date" in either order. Duplicate headers stay in the
// key, and an empty list gives an empty key.
QString ColumnMappingProfile::profileKey(const QStringList &headers)
{
    struct Entry
    {
        QString text;
        QList<uint> scalars;
    };
    std::vector<Entry> entries;
    entries.reserve(headers.size());
    for (const QString &header : headers) {
        QString text = trimBlanks(header.toLower());
        // The composed form only decides the order; the key keeps each text as it was spelled.
        QList<uint> scalars = text.normalized(QString::NormalizationForm_C).toUcs4();
        entries.push_back({std::move(text), std::move(scalars)});
    }
    // Scalar-value order of the composed forms (UTF-16 order differs above U+FFFF).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.scalars < b.scalars; });
    QStringList parts;
    parts.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        parts.append(e.text);
    return parts.join(u'|');
}

std::optional<QString> ColumnMappingProfile::mappingJSON(const Mapping &mapping)
{
    QJsonObject object;
    // JSON object keys are texts, so column 0 as date is written as {"0":"date"}. An empty mapping
    // gives {}.
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        object.insert(QString::number(it.key()), rawValue(it.value()));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<ColumnMappingProfile::Mapping> ColumnMappingProfile::decodeMapping(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    // A single value that is not a text rejects the whole mapping. The loop further down is
    // milder: a bad column number or an unknown role drops only its own entry.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
    }
    Mapping result;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isDecimalInteger(it.key()))
            continue;
        bool ok = false;
        // Digits alone do not guarantee a fit: 2147483648 is beyond int and its entry is skipped.
        const int column = it.key().toInt(&ok);
        if (!ok)
            continue;
        // Keys "+1" and "1" both mean column 1, and the later insert replaces the earlier one.
        if (const std::optional<ColumnRole> role = fromRawValue<ColumnRole>(it.value().toString()))
            result.insert(column, *role);
    }
    return result;
}
