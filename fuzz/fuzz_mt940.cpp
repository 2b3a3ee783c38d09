/*
 * Feeds raw bytes to the MT940 detection, account lookup and parser; a parsed list goes to
 * checkTransactions and an MT940ParserError to checkRefusal.
 */
#include "FuzzChecks.h"
#include "import/MT940Parser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    MT940Parser::isMT940File(data);
    const MT940Parser parser;
    parser.sourceAccountNumber(data);
    try {
        checkTransactions(parser.parse(data));
    } catch (const MT940ParserError &error) {
        checkRefusal(error);
    }
    return 0;
}
