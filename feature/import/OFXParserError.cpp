/*
 * Turns an error's kind and stored text into a localised message, and its kind alone into a fixed
 * name for what().
 */
#include "import/OFXParserError.h"

#include "localization/L10n.h"

QString OFXParserError::errorDescription() const
{
    switch (kind()) {
    case Kind::invalidFormat: return L10n::format(u"error_ofx_invalid_format", {m_text});
    case Kind::invalidEncoding: return L10n::string(u"error_ofx_invalid_encoding");
    case Kind::noTransactionsFound:
        // The factory without warnings leaves the text empty; the message then ends without a
        // stray line break.
        if (m_text.isEmpty())
            return L10n::string(u"error_ofx_no_transactions_found");
        return L10n::string(u"error_ofx_no_transactions_found") + u'\n' + m_text;
    case Kind::cutShort: return L10n::string(u"error_statement_cut_short");
    case Kind::investmentStatement: return L10n::string(u"error_ofx_investment_statement");
    }
    // Reached only if the stored int matches no Kind, as kind() casts it unchecked.
    return {};
}

OFXParserError OFXParserError::noTransactionsFound(const QList<ImportWarning> &warnings)
{
    // Only the text is kept, so equality compares these lines, not the warnings themselves.
    return {Kind::noTransactionsFound, warningLines(warnings)};
}

// Returns string literals, so nothing is allocated and the pointer outlives the error.
const char *OFXParserError::what() const noexcept
{
    switch (kind()) {
    case Kind::invalidFormat: return "OFXParserError.invalidFormat";
    case Kind::invalidEncoding: return "OFXParserError.invalidEncoding";
    case Kind::noTransactionsFound: return "OFXParserError.noTransactionsFound";
    case Kind::cutShort: return "OFXParserError.cutShort";
    case Kind::investmentStatement: return "OFXParserError.investmentStatement";
    }
    return "OFXParserError";
}
