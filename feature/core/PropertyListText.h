#pragma once

#include <QStringView>
#include <QVariant>

#include <optional>

// Old-style property lists, as a launch-argument value may be written: "(a, b)" (a
// list), "{key = value;}" (a map), "<0fa1>" (bytes) and quoted or bare strings. The
// value of the whole text, none when it is not one such value. Pure; any thread.
std::optional<QVariant> readPropertyList(QStringView text);
