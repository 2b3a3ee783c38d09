#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One row of the backend's category table.
struct SyncedCategoryDTO
{
    QString key;
    QString labelNl;
    QString labelFr;
    QString labelEn;
    QString iconName = QStringLiteral("tag");
    QString colorHex = QStringLiteral("#8E8E93");
    QString source;
    qint64 sortOrder = 0;

    // Decodes one row; a missing or mistyped required member fails the row and
    // names the member in `error`.
    static std::optional<SyncedCategoryDTO> decode(const QJsonObject &json, QString *error = nullptr);
    QJsonObject encode() const;

    bool operator==(const SyncedCategoryDTO &) const = default;
};
