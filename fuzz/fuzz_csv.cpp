#include "FuzzChecks.h"
#include "import/AdaptiveCSVParser.h"
#include "import/CSVParser.h"
#include "import/CSVParserError.h"
#include "import/CrelanParser.h"
#include "import/DelimiterDetector.h"
#include "platform/ScriptedLanguageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

// Detection, classification (the model's answer built from the input as well) and the
// parses of the CSV road: whatever the bytes, a refusal describes itself, rows are
// sound, and every detected column has a header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    CSVParser::detectBank(data);
    try {
        // Crelan keeps an empty currency cell as it is, so the currency is not checked.
        const QList<Transaction> rows = CrelanParser().parse(data);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rows[i].date().isValid() || rows[i].description().isEmpty() || rows[i].category()
                || (i > 0 && rows[i - 1].date() < rows[i].date()))
                std::abort();
            checkTexts(rows[i]);
        }
    } catch (const CSVParserError &error) {
        checkRefusal(error);
    }

    CSVStructure structure;
    try {
        structure = DelimiterDetector().detect(data);
    } catch (const CSVParserError &error) {
        checkRefusal(error);
        return 0;
    }
    if (structure.dataLines.isEmpty())
        std::abort();

    // A model answer derived from the bytes: each header's first byte names a role.
    auto model = std::make_shared<ScriptedLanguageModel>();
    QJsonArray columns;
    static const char *const roles[] = {"date", "amount", "counterparty", "communication", "ignore", "Date"};
    for (qsizetype i = 0; i < structure.headers.size(); ++i) {
        const int pick = structure.headers[i].isEmpty() ? 4 : structure.headers[i].front().unicode() % 6;
        columns.append(QJsonObject{{"index", int(i) - (pick == 5 ? 1 : 0)}, {"role", roles[pick]}});
    }
    model->addAnswer(QJsonDocument(QJsonObject{{"columns", columns}}).toJson());

    AdaptiveCSVParser parser;
    parser.languageModel = model;
    const ColumnClassifier::Classification heuristic = parser.columnClassifier.classify(structure);
    if (heuristic.columns.size() != structure.headers.size() || heuristic.confidence < 0 || heuristic.confidence > 1)
        std::abort();
    try {
        const ImportResult result = parser.parseAdaptive(data);
        checkTransactions(result.transactions);
        if (!result.detectedColumns || result.needsUserConfirmation != result.transactions.isEmpty())
            std::abort();
        for (const Transaction &t : result.transactions) {
            if (!t.category())
                std::abort();
        }
    } catch (const CSVParserError &error) {
        checkRefusal(error);
    }
    try {
        ColumnMapping mapping;
        for (const DetectedColumn &column : heuristic.columns)
            mapping.insert(column.id, column.assignedRole);
        checkTransactions(parser.parse(data, structure, mapping));
    } catch (const CSVParserError &error) {
        checkRefusal(error);
    }
    return 0;
}
