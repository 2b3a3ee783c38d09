/*
 * Gives each failure two texts chosen by its kind: a localised message, filled in with the stored
 * detail or line number where the kind has one, and a fixed identifier that doesn't depend on the
 * language.
 */
#include "import/CODAParserError.h"

#include "localization/L10n.h"

QString CODAParserError::errorDescription() const
{
    switch (kind()) {
    case Kind::invalidFormat: return L10n::format(u"error_coda_invalid_format", {m_text});
    case Kind::truncatedLine: return L10n::format(u"error_coda_truncated_line", {m_number});
    case Kind::invalidEncoding: return L10n::string(u"error_coda_invalid_encoding");
    case Kind::missingHeader: return L10n::string(u"error_coda_missing_header");
    case Kind::noMovements: return L10n::string(u"error_coda_no_movements");
    case Kind::cutShort: return L10n::string(u"error_statement_cut_short");
    }
    // Both switches go without a default, so a compiler that checks enum switches can point out a
    // newly added kind.
    return {};
}

// Returns string literals: nothing is allocated, and the pointer outlives the error.
const char *CODAParserError::what() const noexcept
{
    switch (kind()) {
    case Kind::invalidFormat: return "CODAParserError.invalidFormat";
    case Kind::truncatedLine: return "CODAParserError.truncatedLine";
    case Kind::invalidEncoding: return "CODAParserError.invalidEncoding";
    case Kind::missingHeader: return "CODAParserError.missingHeader";
    case Kind::noMovements: return "CODAParserError.noMovements";
    case Kind::cutShort: return "CODAParserError.cutShort";
    }
    return "CODAParserError";
}
