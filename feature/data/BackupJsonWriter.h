/*
 * Builds JSON text by appending to one byte array, with the caller placing brackets, commas and
 * colons. Values that JSON or the date form cannot hold set a shared failure flag and append
 * nothing, so the text is complete only while that flag is unset. Nothing here clears the flag,
 * which lets a caller write on and look at it once at the end.
 */
#pragma once

#include "core/EpochTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstdio>

// The JSON writer of the backup (BackupCoding::encode): sorted members are written as the
// member tables give them, two spaces a level, "\/" for "/", whole-second UTC dates.
// Only BackupCodec.h includes it; its members are inline for the encoder's speed. Any
// thread.
namespace backupjson {

class JsonWriter
{
public:
    QByteArray out;
    bool failed = false;

    void indent(int depth)
    {
        out.append('\n');
        for (int i = 0; i < depth; ++i)
            out.append("  ", 2);
    }

    void string(QStringView text)
    {
        // Bytes from 0x80 up pass through unescaped, so accented text stays plain UTF-8.
        const QByteArray utf8 = text.toUtf8();
        out.append('"');
        const char *p = utf8.constData();
        const char *end = p + utf8.size();
        const char *run = p;
        for (; p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
                continue;
            // Copies the untouched stretch before the escape in one go: "a/b" appends "a", then
            // the escaped slash, and "b" after the loop.
            out.append(run, p - run);
            run = p + 1;
            switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '/': out.append("\\/", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            default: {
                // Six characters and the terminating null, which is not appended.
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out.append(escaped, 6);
            }
            }
        }
        out.append(run, end - run);
        out.append('"');
    }

    // Appended as it is, without quotes or escapes, so the text must already be valid JSON.
    void latin1(const char *text, qsizetype size) { out.append(text, size); }

    void integer(qint64 value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr - digits);
    }

    template<typename F>
    void floating(F value)
    {
        if (!std::isfinite(value)) {
            failed = true;
            return;
        }
        char digits[40];
        // The shortest digits that read back as the same F: a float 0.1 gives "0.1", not its
        // longer value as a double.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr - digits);
    }
};

inline void writeDate(JsonWriter &writer, const QDateTime &date)
{
    if (!date.isValid()) {
        writer.failed = true;
        return;
    }
    const qint64 ms = EpochTime::msecs(date);
    // Rounds down before 1970 too: -1 ms is second -1 and day -1, which leaves second 86399,
    // 23:59:59 on 1969-12-31.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    qint64 year = 0;
    int month = 0;
    int day = 0;
    EpochTime::civilFromDays(days, year, month, day);
    // The year has exactly four digits in the form parseDate reads.
    if (year < 0 || year > 9999) {
        writer.failed = true;
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", int(year), month, day,
                  int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    // Twenty characters of date and the two quotes.
    writer.out.append(text, 22);
}

} // namespace backupjson
