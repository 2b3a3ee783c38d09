/*
 * Feeds raw bytes to the OFX detection and parser; a parsed list goes to checkTransactions and an
 * OFXParserError to checkRefusal.
 */
#include "FuzzChecks.h"
#include "import/OFXParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    OFXParser::isOFXFile(data);
    try {
        const QList<Transaction> transactions = OFXParser().parse(data);
        checkTransactions(transactions);
        // A row without a category aborts, which the fuzzer reports as a crash.
        for (const Transaction &t : transactions) {
            if (!t.category())
                std::abort();
        }
    } catch (const OFXParserError &error) {
        checkRefusal(error);
    }
    return 0;
}
