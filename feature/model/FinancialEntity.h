#pragma once

#include "model/EntityFeaturePolicy.h"
#include "model/EntityKind.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define FINANCIAL_ENTITY_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                                        \
    X(QString, displayName, setDisplayName, QString())                                 \
    X(QString, kindRawValue, setKindRawValue, QStringLiteral("personal"))              \
    X(std::optional<QString>, legalName, setLegalName, std::nullopt)                   \
    X(std::optional<QString>, legalForm, setLegalForm, std::nullopt)                   \
    X(std::optional<QString>, registrationNumber, setRegistrationNumber, std::nullopt) \
    X(std::optional<QString>, vatNumber, setVatNumber, std::nullopt)                   \
    X(QString, countryCode, setCountryCode, QStringLiteral("BE"))                      \
    X(QString, defaultCurrencyCode, setDefaultCurrencyCode, QStringLiteral("EUR"))     \
    X(qint64, fiscalYearStartMonth, setFiscalYearStartMonth, qint64(1))                \
    X(qint64, fiscalYearStartDay, setFiscalYearStartDay, qint64(1))                    \
    X(QString, iconName, setIconName, QStringLiteral("person.fill"))                   \
    X(QString, colorIdentifier, setColorIdentifier, QStringLiteral("blue"))            \
    X(qint64, sortOrder, setSortOrder, qint64(0))                                      \
    X(bool, isArchived, setIsArchived, false)                                          \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)                          \
    X(QDateTime, updatedAt, setUpdatedAt, StoredDefault::now)

// A person, household or organisation whose money the ledger keeps.
class FinancialEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(FinancialEntity, FINANCIAL_ENTITY_FIELDS)
public:
    // A new entity; without an icon it takes the kind's icon.
    FinancialEntity(const QUuid &id, const QString &displayName, EntityKind kind, const QString &countryCode,
                    const QString &defaultCurrencyCode, const std::optional<QString> &iconName,
                    const QString &colorIdentifier, qint64 sortOrder);

    // An unknown stored kind reads as `other`; the stored text is left alone.
    EntityKind kind() const;
    void setKind(EntityKind kind);
    EntityFeaturePolicy featurePolicy() const;
};
