#pragma once

#include <QString>
#include <QStringList>

// Filter values for SupabaseClientProviding::select() that carry outside text as a
// literal, never as grammar. The operator is written out, so a text such as "is.null" or
// "in.(1,2)" is compared with, not read as an operator. After a filter's own operator
// the server takes the whole rest as the value, reserved characters and quotes included,
// so such a text goes as it is (quotes around it would be compared too); inside an
// "in.(…)" list, where "," and ")" end an element, every element is quoted: in double
// quotes, with '"' and '\' escaped by a backslash. Any thread.
namespace PostgrestFilter {

QString equalTo(const QString &literal);
QString notEqualTo(const QString &literal);
QString oneOf(const QStringList &literals);
// `literal` in double quotes with '"' and '\' escaped: one element of a list.
QString quoted(const QString &literal);

} // namespace PostgrestFilter
