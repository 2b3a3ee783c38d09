#pragma once

#include "import/ReaderError.h"

#include <QString>

// Failures of reading a statement file's bytes, before any reader sees them.
class StatementFileError : public ReaderError
{
public:
    enum class Kind {
        fileNotFound,   // absent, unreadable or no regular file
        fileTooLarge,   // limit in megabytes
    };

    static StatementFileError fileNotFound() { return {Kind::fileNotFound}; }
    static StatementFileError fileTooLarge(qint64 limitMegabytes) { return {Kind::fileTooLarge, limitMegabytes}; }

    Kind kind() const { return Kind(m_kind); }
    qint64 limitMegabytes() const { return m_number; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const StatementFileError &other) const { return sameAs(other); }

private:
    StatementFileError(Kind kind, qint64 number = 0) : ReaderError(int(kind), {}, number) {}
};
