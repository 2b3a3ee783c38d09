/*
 * Gives a CSV reading failure its two texts: errorDescription() picks a localised sentence by kind
 * and fills in the stored text or number, while what() returns a fixed identifier. Neither switch
 * has a default, so a new Kind needs a case in both.
 */
#include "import/CSVParserError.h"

#include "localization/L10n.h"

CSVParserError CSVParserError::notText()
{
    // The detail is localised here, when the error is made; errorDescription() later sets it into
    // its sentence as it stands.
    return invalidFormat(L10n::string(u"error_csv_detail_not_text"));
}

QString CSVParserError::errorDescription() const
{
    switch (kind()) {
    case Kind::invalidFormat: return L10n::format(u"error_csv_invalid_format", {m_text});
    case Kind::unsupportedBank: return L10n::format(u"error_csv_unsupported_bank", {m_text});
    case Kind::fileNotFound: return L10n::string(u"error_csv_file_not_found");
    case Kind::invalidEncoding: return L10n::string(u"error_csv_invalid_encoding");
    case Kind::noTransactionsFound: return L10n::string(u"error_csv_no_transactions_found");
    case Kind::fileTooLarge: return L10n::format(u"error_csv_file_too_large", {m_number});
    }
    return {};
}

const char *CSVParserError::what() const noexcept
{
    // Literals only: the function is noexcept and the returned pointer has to outlive the call.
    switch (kind()) {
    case Kind::invalidFormat: return "CSVParserError.invalidFormat";
    case Kind::unsupportedBank: return "CSVParserError.unsupportedBank";
    case Kind::fileNotFound: return "CSVParserError.fileNotFound";
    case Kind::invalidEncoding: return "CSVParserError.invalidEncoding";
    case Kind::noTransactionsFound: return "CSVParserError.noTransactionsFound";
    case Kind::fileTooLarge: return "CSVParserError.fileTooLarge";
    }
    return "CSVParserError";
}
