#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Canonical text of a UUID: upper-case, 8-4-4-4-12 hexadecimal digits, no braces.
QString uuidText(const QUuid &uuid);

// Reads the 8-4-4-4-12 form (hexadecimal digits in either case, no braces, nothing
// around it); none for any other text.
std::optional<QUuid> parseUuid(QStringView text);
