/*
 * Feeds arbitrary bytes to the CODA reader; only CODAParserError counts as a refusal, so another
 * exception escapes and ends the run like a failed check.
 */
#include "FuzzChecks.h"
#include "import/CODAParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    CODAParser::isCODAFile(data);
    const CODAParser parser;
    parser.sourceAccountNumber(data);
    try {
        checkTransactions(parser.parse(data));
    } catch (const CODAParserError &error) {
        checkRefusal(error);
    }
    return 0;
}
