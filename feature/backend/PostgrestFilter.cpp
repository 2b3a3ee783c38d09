/*
 * Builds each filter as operator plus text. Only oneOf() passes its literals through quoted(),
 * then joins them with commas.
 */
#include "backend/PostgrestFilter.h"

QString PostgrestFilter::equalTo(const QString &literal)
{
    return u"eq."_qs + literal;
}

QString PostgrestFilter::notEqualTo(const QString &literal)
{
    return u"neq."_qs + literal;
}

QString PostgrestFilter::quoted(const QString &literal)
{
    QString out;
    out.reserve(literal.size() + 2);
    out += u'"';
    for (QChar c : literal) {
        // The backslash goes in ahead of the character it escapes: a"b becomes "a\"b".
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

QString PostgrestFilter::oneOf(const QStringList &literals)
{
    QStringList elements;
    elements.reserve(literals.size());
    for (const QString &literal : literals)
        elements.append(quoted(literal));
    // The literals a,b and c give in.("a,b","c"); an empty list gives in.().
    return u"in.("_qs + elements.join(u',') + u')';
}
