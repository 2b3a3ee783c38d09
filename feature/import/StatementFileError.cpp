#include "import/StatementFileError.h"

#include "localization/L10n.h"

// The texts are the ones the CSV reader shows for the same failures: they name no format.
QString StatementFileError::errorDescription() const
{
    switch (kind()) {
    case Kind::fileNotFound: return L10n::string(u"error_csv_file_not_found");
    case Kind::fileTooLarge: return L10n::format(u"error_csv_file_too_large", {m_number});
    }
    return {};
}

const char *StatementFileError::what() const noexcept
{
    switch (kind()) {
    case Kind::fileNotFound: return "StatementFileError.fileNotFound";
    case Kind::fileTooLarge: return "StatementFileError.fileTooLarge";
    }
    return "StatementFileError";
}
