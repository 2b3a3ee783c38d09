#include "import/StatementFileError.h"

#include "core/DisplaySafeText.h"
#include "localization/L10n.h"

// The texts of a file that cannot be opened or is too large are the ones the CSV reader
// shows for the same failures: they name no format.
QString StatementFileError::errorDescription() const
{
    const QString name = displaySafe(m_text);
    switch (kind()) {
    case Kind::fileNotFound: return L10n::string(u"error_csv_file_not_found");
    case Kind::fileTooLarge: return L10n::format(u"error_csv_file_too_large", {m_number});
    case Kind::empty: return L10n::format(u"error_statement_file_empty", {name});
    case Kind::notText: return L10n::format(u"error_statement_not_text", {name});
    case Kind::damaged:
        return L10n::format(u"error_statement_damaged", {name, m_format})
            + (m_detail.isEmpty() ? QString() : QStringLiteral("\n") + m_detail);
    case Kind::noColumns: return L10n::format(u"error_statement_no_columns", {name});
    }
    return {};
}

const char *StatementFileError::what() const noexcept
{
    switch (kind()) {
    case Kind::fileNotFound: return "StatementFileError.fileNotFound";
    case Kind::fileTooLarge: return "StatementFileError.fileTooLarge";
    case Kind::empty: return "StatementFileError.empty";
    case Kind::notText: return "StatementFileError.notText";
    case Kind::damaged: return "StatementFileError.damaged";
    case Kind::noColumns: return "StatementFileError.noColumns";
    }
    return "StatementFileError";
}
