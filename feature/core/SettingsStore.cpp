/*
 * Keeps typed settings in a JSON file through a custom QSettings format whose read and write
 * functions tag each value with its type. A value being set passes through canonical(), goes into
 * QSettings' memory and is synced at once, when encode() turns it into JSON; if the sync fails,
 * the previous value is put back before the failure is signalled. Reads try the launch arguments,
 * then the file, then the registered defaults, and the typed getters convert what they find.
 * canonical(), encode(), decode() and the getters rely on the same closed set of types, so a new
 * type has to be added to all of them.
 */
#include "core/SettingsStore.h"

#include "core/CheckedMath.h"
#include "core/DataDirectory.h"
#include "core/PropertyListText.h"
#include "core/ThreadCheck.h"
#include "core/Trim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------
// Canonical in-memory types: bool, qlonglong, double, QString, QByteArray, QDateTime (UTC),
// QVariantList, QVariantMap. Anything else is refused rather than silently turned to text.

static std::optional<QVariant> canonical(const QVariant &value)
{
    // Folds the many Qt number, list and map types into one type each, so encode() and the getters
    // need one case per kind. It calls itself for list and map elements.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant(qlonglong(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // The cast below would wrap: 9223372036854775808 would come out as the most negative
        // 64-bit integer, so anything above the signed maximum is refused.
        if (v > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant(qlonglong(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        // Rebuilt from the instant alone, so the original time zone is dropped: 12:00 at +02:00 is
        // kept as 10:00 UTC.
        return QVariant(QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch(), QTimeZone::utc()));
    }
    case QMetaType::QStringList:
    // A QStringList leaves here as a QVariantList. array() therefore finds it, and stringArray()
    // checks the elements itself.
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &item : value.toList()) {
            auto c = canonical(item);
            // One element that cannot be stored refuses the whole list, rather than leaving a
            // shorter one with shifted positions. The map case below follows the same rule.
            if (!c)
                return std::nullopt;
            out.append(*c);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto c = canonical(it.value());
            if (!c)
                return std::nullopt;
            out.insert(it.key(), *c);
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------
// The file format: a JSON object of keys, each value a one-member object naming its type,
// so that an integer, a real and a Boolean stay what they were in the next process.

static QJsonValue encode(const QVariant &value)
{
    // Nested values are tagged too: a list holding true and 5 becomes {"array": [{"bool": true},
    // {"integer": 5}]}.
    QJsonObject o;
    switch (value.typeId()) {
    case QMetaType::Bool:
        o.insert(QStringLiteral("bool"), value.toBool());
        break;
    case QMetaType::LongLong:
        // Passed as a 64-bit integer, not as a double, which would round 9007199254740993 to
        // 9007199254740992.
        o.insert(QStringLiteral("integer"), QJsonValue(qint64(value.toLongLong())));
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no number notation for NaN or the infinities, so they are written as the texts
        // "nan", "inf" and "-inf", which decode() accepts under "real".
        if (std::isfinite(d))
            o.insert(QStringLiteral("real"), d);
        else
            o.insert(QStringLiteral("real"), std::isnan(d) ? QStringLiteral("nan") : (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf")));
        break;
    }
    case QMetaType::QString:
        o.insert(QStringLiteral("string"), value.toString());
        break;
    case QMetaType::QByteArray:
        o.insert(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    case QMetaType::QDateTime:
        o.insert(QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant &item : value.toList())
            a.append(encode(item));
        o.insert(QStringLiteral("array"), a);
        break;
    }
    case QMetaType::QVariantMap: {
        QJsonObject d;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            d.insert(it.key(), encode(it.value()));
        o.insert(QStringLiteral("dictionary"), d);
        break;
    }
    default:
        // A null JSON value means "cannot be encoded"; writeJsonSettings() leaves such an entry
        // out. Values that came through canonical() do not get here.
        return QJsonValue();
    }
    return o;
}

// The inverse of encode(). The tag and the JSON type must agree, otherwise there is no value; one
// unreadable element makes its whole array or dictionary unreadable.
static std::optional<QVariant> decode(const QJsonValue &json)
{
    // Exactly one member is required, which also ensures that begin() below points at a real
    // entry.
    if (!json.isObject() || json.toObject().size() != 1)
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString type = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (type == u"bool" && v.isBool())
        return QVariant(v.toBool());
    if (type == u"integer" && v.isDouble()) {
        // Integers up to 64 bits come back exact from the JSON reader; a fraction means the
        // file was not written by us.
        const QVariant number = v.toVariant();
        // toVariant() gives a LongLong for a number held as an integer and a Double otherwise, so
        // {"integer": 5.5} is refused here.
        if (number.typeId() == QMetaType::LongLong)
            return QVariant(number.toLongLong());
        return std::nullopt;
    }
    if (type == u"real") {
        // The tag decides the type, not the look of the number: a real 5.0 may stand in the file
        // as 5 and still comes back as a double.
        if (v.isDouble())
            return QVariant(v.toDouble());
        // toString() gives an empty string for anything that is not a text, which matches none of
        // the three names and ends in no value.
        const QString s = v.toString();
        if (s == u"nan")
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (s == u"inf")
            return QVariant(std::numeric_limits<double>::infinity());
        if (s == u"-inf")
            return QVariant(-std::numeric_limits<double>::infinity());
        return std::nullopt;
    }
    if (type == u"string" && v.isString())
        return QVariant(v.toString());
    if (type == u"data" && v.isString()) {
        // Without the abort option, characters outside the Base64 alphabet would be skipped and
        // altered bytes returned as if they were the stored ones.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return QVariant(*decoded);
    }
    if (type == u"date" && v.isString()) {
        const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!dt.isValid())
            return std::nullopt;
        return QVariant(dt.toUTC());
    }
    if (type == u"array" && v.isArray()) {
        QVariantList out;
        for (const QJsonValue &item : v.toArray()) {
            auto d = decode(item);
            if (!d)
                return std::nullopt;
            out.append(*d);
        }
        return QVariant(out);
    }
    if (type == u"dictionary" && v.isObject()) {
        QVariantMap out;
        const QJsonObject d = v.toObject();
        for (auto it = d.begin(); it != d.end(); ++it) {
            auto item = decode(it.value());
            if (!item)
                return std::nullopt;
            out.insert(it.key(), *item);
        }
        return QVariant(out);
    }
    return std::nullopt;
}

static bool readJsonSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    // A blank file counts as a store without keys. Returning false would make QSettings report a
    // format error, and the constructor would then move the file aside.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // False becomes QSettings::FormatError, which the constructor tests for.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // An entry we cannot read is left out; the others still load.
        if (auto value = decode(it.value()))
            map.insert(it.key(), *value);
    }
    return true;
}

// The write's own failure as its file saw it (QSettings keeps only "access error"), for
// the store whose write runs on this thread.
struct DeviceFailure
{
    // The device's own error text, taken right after the failed write or flush.
    QString reason;
    // The errno seen at that moment; 0 when the system reported none.
    int error = 0;
};
// QSettings calls the write function through a plain function pointer with no context argument, so
// this pointer carries the failure back to writeThrough(). It is null except during that method's
// sync(); writes QSettings makes at other times record nothing.
static thread_local std::optional<DeviceFailure> *deviceFailure = nullptr;

static bool writeJsonSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The map holds all keys of the file, not just the changed ones, so the document is built
    // whole each time.
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue encoded = encode(it.value());
        if (!encoded.isNull())
            root.insert(it.key(), encoded);
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Flushed here, so that a disk that refuses the bytes says so with its reason; the
    // file being written (a QSaveFile) is dropped then, the earlier one kept.
    auto *file = qobject_cast<QFileDevice *>(&device);
    // Successful calls do not reset errno, so it is cleared first; otherwise an older error could
    // be reported as the cause of this one.
    errno = 0;
    // A short write counts as a failure. A device that is not a file has no flush() to call, so
    // there the write alone decides.
    if (device.write(bytes) == bytes.size() && (!file || file->flush()))
        return true;
    if (deviceFailure)
        *deviceFailure = DeviceFailure{device.errorString(), errno};
    return false;
}

static QSettings::Format jsonFormat()
{
    // Each registerFormat() call uses up one of a limited number of custom formats, so it runs
    // once per process. Keys are case-sensitive: "Theme" and "theme" are two settings.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJsonSettings, writeJsonSettings, Qt::CaseSensitive);
    return format;
}

// ---------------------------------------------------------------------------------------
// Conversions of the typed getters (numbers from text read their leading part, as the
// platform's string-to-number accessors do).

static qint64 leadingInteger(QStringView text)
{
    // Skips white space, takes an optional sign, then digits up to the first other character: "
    // -42px" gives -42, and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && isPlatformWhitespace(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Digits of a negative number are subtracted as they are read, so -9223372036854775808 is
        // reached exactly; building it as a positive number first would overflow.
        const int digit = text[i].unicode() - u'0';
        // The builtins report overflow instead of invoking undefined behaviour; the result then
        // stays at the limit on the number's side of zero.
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(negative ? -digit : digit), &value))
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return value;
}

static double leadingDouble(QStringView text)
{
    // Copies the longest leading part that forms a number into an ASCII buffer and converts only
    // that, independent of the locale: "12.5e3abc" is read as "12.5e3" and gives 12500.
    qsizetype i = 0;
    while (i < text.size() && isPlatformWhitespace(text[i].unicode()))
        ++i;
    QByteArray number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number.append(text[i++] == u'-' ? '-' : '+');
    auto digits = [&] {
        qsizetype n = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++n)
            number.append(char(text[i].unicode()));
        return n;
    };
    qsizetype mantissaDigits = digits();
    if (i < text.size() && text[i] == u'.') {
        number.append('.');
        ++i;
        mantissaDigits += digits();
    }
    // "5." and ".5" both pass, since digits on either side of the point are enough; "-", "." and
    // an empty text give 0.
    if (mantissaDigits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        const qsizetype mark = i;
        const qsizetype markSize = number.size();
        number.append('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            number.append(text[i++] == u'-' ? '-' : '+');
        // An "e" without digits after it is not an exponent, so the buffer goes back to its length
        // before the mark: "2e+x" is read as "2".
        if (digits() == 0) {
            i = mark;
            number.truncate(markSize);
        }
    }
    const char *begin = number.constData();
    // std::from_chars accepts a leading minus but not a leading plus.
    if (*begin == '+')
        ++begin;
    double d = 0.0;
    const auto res = std::from_chars(begin, number.constData() + number.size(), d);
    // from_chars leaves d untouched in this case, so the result is worked out from the exponent's
    // sign: "1e999" gives infinity, "-1e-999" gives negative zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero.
        const bool negative = number.startsWith('-');
        const qsizetype e = number.indexOf('e');
        const bool large = e < 0 || number.at(e + 1) != '-';
        const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    return d;
}

// ---------------------------------------------------------------------------------------

SettingsStore::SettingsStore(const QString &filePath, const QStringList &launchArguments, QObject *parent)
    : QObject(parent)
    , m_arguments(argumentDomain(launchArguments))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    if (m_settings->status() == QSettings::FormatError) {
        // The store starts empty; the unreadable file is kept beside it rather than
        // overwritten by the first write.
        const QString aside = filePath + QStringLiteral(".corrupt");
        // QFile::rename() does not replace an existing file, so an earlier copy has to go first.
        // Only the latest unreadable file is kept.
        QFile::remove(aside);
        if (QFile::rename(filePath, aside))
            qWarning("SettingsStore: unreadable %s kept as %s", qPrintable(filePath), qPrintable(aside));
        // Opened again after the rename, because the first object goes on reporting its format
        // error.
        m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    }
}

SettingsStore::~SettingsStore() = default;

static QPointer<SettingsStore> &standardOverride()
{
    // The QPointer turns null when the replacing store is destroyed, so standard() then falls back
    // to the default store by itself.
    static QPointer<SettingsStore> store;
    return store;
}

SettingsStore &SettingsStore::standard()
{
    if (standardOverride())
        return *standardOverride();
    // Owned by the application object so that it goes before Qt's own globals; writes are
    // synchronous, so nothing waits for its destruction.
    static QPointer<SettingsStore> store;
    // Also true after the application object has deleted the store as its child; a later call then
    // makes a new one instead of returning a dangling reference.
    if (!store) {
        // QCoreApplication::arguments() needs an application object. Without one the store is made
        // with no launch arguments and no parent.
        const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
        store = new SettingsStore(standardFilePath(), arguments, QCoreApplication::instance());
    }
    return *store;
}

void SettingsStore::setStandard(SettingsStore *store)
{
    // References obtained from standard() earlier still refer to the previous store.
    standardOverride() = store;
}

SettingsStore *SettingsStore::suite(const QString &name)
{
    // Checked before the map is touched, so refused names leave no entry behind.
    const QString path = suiteFilePath(name);
    if (path.isEmpty())
        return nullptr;
    static QHash<QString, QPointer<SettingsStore>> suites;
    // A new name inserts a null pointer, so the test below covers both the first request and a
    // store destroyed since. Suites get no launch arguments; those overlay the standard store.
    QPointer<SettingsStore> &store = suites[name];
    if (!store)
        store = new SettingsStore(path, {}, QCoreApplication::instance());
    return store;
}

QString SettingsStore::standardFilePath()
{
    return dataDirectory() + QStringLiteral("/settings.json");
}

QString SettingsStore::suiteFilePath(const QString &name)
{
    // One first character and up to 127 more. The name becomes part of a path: "/" is not in the
    // set and a leading dot is refused, so "../x" gives an empty path.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    if (!plainName.match(name).hasMatch())
        return QString();
    return dataDirectory() + QStringLiteral("/suites/") + name + QStringLiteral(".json");
}

QVariantMap SettingsStore::argumentDomain(const QStringList &arguments)
{
    QVariantMap domain;
    // Looks at neighbouring pairs, so a key at the very end has no value and is ignored. With "app
    // -a 1 -b -c x" the result is a = "1" and c = "x": -b is dropped because -c follows it. A
    // repeated key keeps its last value.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString &current = arguments[i];
        const QString &next = arguments[i + 1];
        if (!current.startsWith(u'-') || next.startsWith(u'-'))
            continue;
        const QString key = current.mid(1);
        ++i;  // the value is consumed with its key
        if (key.isEmpty())
            continue;
        const QString text = trimmedPlatform(next);
        std::optional<QVariant> parsed;
        // The emptiness test has to come first, as front() needs at least one character.
        if (!text.isEmpty() && QStringView(u"({<\"").contains(text.front()))
            parsed = readPropertyList(text);
        // Other values, and those that fail to parse, stay text, and the getters convert them when
        // read: "-count 12" holds "12", which integer() reads as 12.
        domain.insert(key, parsed ? *parsed : QVariant(text));
    }
    return domain;
}

QString SettingsStore::filePath() const
{
    return m_settings->fileName();
}

QVariant SettingsStore::storedValue(const QString &key) const
{
    // Looks at the file's domain alone. Writes compare with and restore this value, so that an
    // argument or a default does not end up in the file.
    return m_settings->value(key);
}

QVariant SettingsStore::value(const QString &key) const
{
    // An argument hides the stored value for the whole life of the store: setValue() on such a key
    // changes the file, yet this method still returns the argument.
    auto arg = m_arguments.constFind(key);
    if (arg != m_arguments.constEnd())
        return *arg;
    const QVariant stored = storedValue(key);
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

bool SettingsStore::contains(const QString &key) const
{
    return value(key).isValid();
}

std::optional<QString> SettingsStore::string(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        // A Boolean reads as "1" or "0", not as "true" or "false".
        return QString::number(v.toBool() ? 1 : 0);
    case QMetaType::Double:
        // The shortest text that reads back as the same double: 0.1 gives "0.1", not
        // "0.10000000000000001".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

qint64 SettingsStore::integer(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        // A plain cast of NaN or of 1e300 to an integer is undefined behaviour in C++, so the
        // conversion goes through the helper.
        return clampedToInt64(v.toDouble());
    case QMetaType::QString:
        return leadingInteger(v.toString());
    default:
        return 0;
    }
}

double SettingsStore::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        // Beyond 2^53 not every integer has a double of its own, so large values may be rounded.
        return double(v.toLongLong());
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return leadingDouble(v.toString());
    default:
        return 0.0;
    }
}

bool SettingsStore::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        // NaN differs from zero and so reads as true.
        return v.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.compare(u"YES", Qt::CaseInsensitive) == 0 || s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        // Only the leading integer counts: "2x" is true, while "0.5" and "on" are false.
        return leadingInteger(s) != 0;
    }
    default:
        return false;
    }
}

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    // Nothing is converted here or in date(), array() and dictionary(): a value of another type,
    // such as a text from the launch arguments, gives none.
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QDateTime> SettingsStore::date(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

std::optional<QVariantList> SettingsStore::array(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toList();
}

std::optional<QStringList> SettingsStore::stringArray(const QString &key) const
{
    const auto list = array(key);
    if (!list)
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : *list) {
        // A single element that is not a text makes the whole result none. An empty array gives an
        // empty list, which is distinct from none.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QVariantMap> SettingsStore::dictionary(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

void SettingsStore::clearStatus()
{
    // QSettings keeps its first error for good; a fresh object over the same file (the
    // file's data and pending writes are shared within the process) reports the next
    // write on its own.
    if (m_settings->status() != QSettings::NoError)
        m_settings = std::make_unique<QSettings>(m_settings->fileName(), jsonFormat());
}

bool SettingsStore::writeThrough()
{
    std::optional<DeviceFailure> device;
    // Points at a local variable, so it must be cleared before this method returns; a later write
    // on this thread would otherwise store into a dead stack frame.
    deviceFailure = &device;
    errno = 0;
    m_settings->sync();
    // Where the file was not reached (its folder, its lock, the file being written), the
    // system's last error is the one that stopped it.
    const int error = errno;
    deviceFailure = nullptr;
    if (m_settings->status() == QSettings::NoError) {
        m_lastWriteFailure.reset();
        return true;
    }
    const QString path = m_settings->fileName();
    // The failure recorded by the write function comes first, because calls made later in sync()
    // may have changed errno. The other branch covers failures outside it, with a general text
    // when errno is 0.
    if (device)
        m_lastWriteFailure = OwnerOnlyFile::failureOf(path, device->reason, device->error);
    else
        m_lastWriteFailure = OwnerOnlyFile::failureOf(path, error ? qt_error_string(error) : QFile().errorString(), error);
    return false;
}

bool SettingsStore::writeOrRestore(const QString &key, const QVariant &previous)
{
    if (writeThrough())
        return true;
    // Nothing was changed: the value in memory goes back to what the file holds, so it
    // neither holds for the session nor rides along with the next write that succeeds.
    if (previous.isValid())
        m_settings->setValue(key, previous);
    else
        m_settings->remove(key);
    // Directly connected slots run inside this call. One that writes again replaces
    // m_lastWriteFailure before the original caller can look at it.
    Q_EMIT writeFailed(key);
    return false;
}

bool SettingsStore::setValue(const QString &key, const QVariant &value)
{
    assertOwnThread(this, "SettingsStore");
    if (key.isEmpty()) {
        // Cleared so that the reason of an earlier failed write is not taken for the cause of this
        // refusal.
        m_lastWriteFailure.reset();
        return false;
    }
    if (!value.isValid() || value.isNull())
        return remove(key);
    const std::optional<QVariant> stored = canonical(value);
    if (!stored) {
        m_lastWriteFailure.reset();
        return false;
    }
    // Must come before the write: an error left from an earlier one would make writeThrough()
    // report failure even if this write succeeds.
    clearStatus();
    // Has to be read before the change below replaces it; it serves both the restore and the
    // comparison.
    const QVariant previous = storedValue(key);
    m_settings->setValue(key, *stored);
    if (!writeOrRestore(key, previous))
        return false;
    // NaN never equals itself: compare the stored form so a rewrite of NaN is no change.
    if (previous.typeId() != stored->typeId() || encode(previous) != encode(*stored))
        Q_EMIT valueChanged(key);
    // Writing an equal value still syncs the file and returns true, just without valueChanged().
    return true;
}

bool SettingsStore::remove(const QString &key)
{
    assertOwnThread(this, "SettingsStore");
    if (key.isEmpty()) {
        m_lastWriteFailure.reset();
        return false;
    }
    clearStatus();
    const QVariant previous = storedValue(key);
    m_settings->remove(key);
    if (!writeOrRestore(key, previous))
        return false;
    // Removing an absent key succeeds silently. Even after a real removal, contains() can stay
    // true, since an argument or a registered default may still supply the key.
    if (previous.isValid())
        Q_EMIT valueChanged(key);
    return true;
}

QStringList SettingsStore::storedKeys() const
{
    QStringList keys = m_settings->allKeys();
    keys.sort();
    return keys;
}

QVariantMap SettingsStore::dictionaryRepresentation() const
{
    // Filled from the lowest precedence to the highest, since insert() replaces an existing entry.
    // The order must match value().
    QVariantMap all = m_registered;
    for (const QString &key : m_settings->allKeys())
        all.insert(key, m_settings->value(key));
    for (auto it = m_arguments.begin(); it != m_arguments.end(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

void SettingsStore::registerDefaults(const QVariantMap &defaults)
{
    assertOwnThread(this, "SettingsStore");
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        // Defaults need the canonical types as well: an Int 5 kept as it is would match no case in
        // integer() and read as 0. Unsupported types are skipped without notice, and a later call
        // adds to or replaces earlier defaults.
        if (auto c = canonical(it.value()))
            m_registered.insert(it.key(), *c);
    }
}

void SettingsStore::synchronize()
{
    assertOwnThread(this, "SettingsStore");
    // Changes picked up here send no valueChanged(), and the outcome does not touch
    // lastWriteFailure().
    m_settings->sync();
}
