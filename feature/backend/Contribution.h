#pragma once

#include <QString>
#include <QUuid>

// One category correction shared with the hosted backend: a row of its
// "contributions" table.
struct Contribution
{
    enum class Type { correction, proposal };

    QUuid userId;
    QString merchantKey;
    QString originalCategory;
    QString suggestedCategory;
    Type contributionType = Type::correction;
    QString modelVersion;
    QString appVersion;

    bool operator==(const Contribution &) const = default;
};
