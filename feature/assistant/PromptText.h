#pragma once

#include <QString>
#include <QStringView>

// Outside text (statement descriptions, counterparties, names the user typed) as one
// field of a prompt line: every control character, line break and paragraph separator
// becomes a space, so a field can never begin a line of its own in front of a model.
// Any thread.
QString promptField(QStringView text);
