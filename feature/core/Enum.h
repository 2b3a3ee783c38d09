#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Closed vocabularies are `enum class` types stored and exchanged by a text raw value.
// Each vocabulary E provides, next to its declaration:
//   QString rawValue(E);                                   (overloaded per vocabulary)
//   template<> std::optional<E> fromRawValue<E>(QStringView);   exact, case-sensitive
//   template<> const QList<E> &allCases<E>();              declaration order
template<typename E>
std::optional<E> fromRawValue(QStringView raw);

template<typename E>
const QList<E> &allCases();
