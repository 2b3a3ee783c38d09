#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The step of the categorisation cascade that decided a category. In memory only.
enum class CategorizationSource {
    userLearned,
    accountType,
    mlModel,
    builtInRules,
    fallback,
};

// Note: accountType's raw value is "user_learned" and userLearned's is "userLearned".
QString rawValue(CategorizationSource source);
template<> std::optional<CategorizationSource> fromRawValue<CategorizationSource>(QStringView raw);
template<> const QList<CategorizationSource> &allCases<CategorizationSource>();

// A fixed English label ("Learned", "Account type", "ML", "Rules", "Default").
QString displayName(CategorizationSource source);

// Hash of the raw value text.
size_t qHash(CategorizationSource source, size_t seed = 0) noexcept;
