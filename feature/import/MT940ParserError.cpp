/*
 * Gives an MT940 reading error its two texts, both chosen by a switch over kind(): a localised
 * message, with m_text filled in for the four kinds that carry a detail, and a fixed identifier
 * for what().
 */
#include "import/MT940ParserError.h"

#include "localization/L10n.h"

QString MT940ParserError::errorDescription() const
{
    switch (kind()) {
    case Kind::invalidFormat: return L10n::format(u"error_mt940_invalid_format", {m_text});
    case Kind::missingRequiredTag: return L10n::format(u"error_mt940_missing_required_tag", {m_text});
    case Kind::invalidDate: return L10n::format(u"error_mt940_invalid_date", {m_text});
    case Kind::invalidAmount: return L10n::format(u"error_mt940_invalid_amount", {m_text});
    case Kind::invalidEncoding: return L10n::string(u"error_mt940_invalid_encoding");
    case Kind::emptyFile: return L10n::string(u"error_mt940_empty_file");
    case Kind::cutShort: return L10n::string(u"error_statement_cut_short");
    }
    // Neither switch has a default label, so a compiler can point out an enumerator that lacks a
    // case.
    return {};
}

// Returns string literals only, so nothing is allocated and the pointer outlives the exception.
const char *MT940ParserError::what() const noexcept
{
    switch (kind()) {
    case Kind::invalidFormat: return "MT940ParserError.invalidFormat";
    case Kind::missingRequiredTag: return "MT940ParserError.missingRequiredTag";
    case Kind::invalidDate: return "MT940ParserError.invalidDate";
    case Kind::invalidAmount: return "MT940ParserError.invalidAmount";
    case Kind::invalidEncoding: return "MT940ParserError.invalidEncoding";
    case Kind::emptyFile: return "MT940ParserError.emptyFile";
    case Kind::cutShort: return "MT940ParserError.cutShort";
    }
    return "MT940ParserError";
}
