#include "import/ImportSourceType.h"

QString rawValue(ImportSourceType type)
{
    switch (type) {
    case ImportSourceType::csv: return QStringLiteral("csv");
    case ImportSourceType::ofx: return QStringLiteral("ofx");
    case ImportSourceType::coda: return QStringLiteral("coda");
    case ImportSourceType::mt940: return QStringLiteral("mt940");
    case ImportSourceType::tink: return QStringLiteral("tink");
    case ImportSourceType::yaxi: return QStringLiteral("yaxi");
    }
    return {};
}

template<>
const QList<ImportSourceType> &allCases<ImportSourceType>()
{
    static const QList<ImportSourceType> cases = {
        ImportSourceType::csv, ImportSourceType::ofx,  ImportSourceType::coda,
        ImportSourceType::mt940, ImportSourceType::tink, ImportSourceType::yaxi,
    };
    return cases;
}

template<>
std::optional<ImportSourceType> fromRawValue<ImportSourceType>(QStringView raw)
{
    for (ImportSourceType type : allCases<ImportSourceType>()) {
        if (raw == rawValue(type))
            return type;
    }
    return std::nullopt;
}
