/*
 * Checks one text of a table against the kinds of arguments its key receives. TextFormat::scan()
 * finds the conversions, and mismatch() compares them with the expected kinds, in turn or by
 * position, and returns the first problem found as a sentence.
 */
#include "localization/L10nCatalog.h"

#include "localization/TextFormat.h"

#include <QList>

// These names are compared as strings with the manifest's kinds, so both must be spelled alike.
// "count" is absent because mismatch() turns it into "int" first.
static QString kindName(TextFormat::Kind kind)
{
    switch (kind) {
    case TextFormat::Kind::Integer:
        return QStringLiteral("int");
    case TextFormat::Kind::Text:
        return QStringLiteral("text");
    case TextFormat::Kind::Double:
        return QStringLiteral("double");
    }
    return QString();
}

QString L10nCatalog::mismatch(QStringView key, QStringView kinds, QStringView text)
{
    // A count is a whole number that also chooses the plural form.
    const QStringList expected = kinds.isEmpty() ? QStringList()
                                                 : kinds.toString().replace(u"count"_qs, u"int"_qs).split(u',');
    const TextFormat::Scan scan = TextFormat::scan(text);
    if (!scan.suspicious.isEmpty())
        return QStringLiteral("unknown conversion at %1").arg(scan.suspicious.constFirst());
    if (expected.isEmpty()) {
        if (!scan.placeholders.isEmpty())
            return QStringLiteral("a text without arguments holds a conversion");
        // L10n::string() returns a text without running TextFormat on it, so nothing would reduce
        // "%%" to one sign.
        if (scan.hasEscapedPercent)
            return QStringLiteral("a text without arguments holds \"%%\", shown doubled");
        return QString();
    }
    // Has to come before the checks below: without conversions both flags stay false, and the last
    // loop would report argument 1 as unused.
    if (scan.placeholders.isEmpty() && expected.size() == 1 && key.endsWith(u"_one"))
        return QString();

    bool positional = false;
    bool sequential = false;
    for (const TextFormat::Placeholder &p : scan.placeholders)
        (p.position > 0 ? positional : sequential) = true;
    if (positional && sequential)
        return QStringLiteral("mixes numbered and unnumbered conversions");

    if (sequential) {
        QStringList found;
        for (const TextFormat::Placeholder &p : scan.placeholders)
            found.append(kindName(p.kind));
        // Number, kind and order must all agree. For "count,text" the expected list is int, text;
        // a translation that needs the text first must number its conversions.
        if (found != expected)
            return QStringLiteral("conversions (%1) do not match the arguments (%2)")
                .arg(found.join(u','), expected.join(u','));
        return QString();
    }
    // Here each position is at least 1, as unnumbered conversions have returned above. An argument
    // may be used twice, but not left out.
    QList<bool> used(expected.size(), false);
    for (const TextFormat::Placeholder &p : scan.placeholders) {
        if (p.position > expected.size())
            return QStringLiteral("conversion %1$ has no argument").arg(p.position);
        if (kindName(p.kind) != expected.at(p.position - 1))
            return QStringLiteral("conversion %1$ is %2, the argument is %3")
                .arg(p.position).arg(kindName(p.kind), expected.at(p.position - 1));
        used[p.position - 1] = true;
    }
    for (qsizetype i = 0; i < used.size(); ++i) {
        if (!used.at(i))
            return QStringLiteral("argument %1 is not used").arg(i + 1);
    }
    return QString();
}
