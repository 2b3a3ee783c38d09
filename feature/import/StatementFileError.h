#pragma once

#include "import/ReaderError.h"

#include <QString>

// Failures of a statement file as a whole, before or around the reader: it cannot be
// read, is too large, is empty, holds no text, is a damaged file of its format, or is
// text without columns. The last four name the file.
class StatementFileError : public ReaderError
{
public:
    enum class Kind {
        fileNotFound,   // absent, unreadable or no regular file
        fileTooLarge,   // limit in megabytes
        empty,          // nothing but blank space
        notText,        // bytes of an image, an archive or the like
        damaged,        // a file of a reader's format that its reader refused
        noColumns,      // text in which no column of dates and of amounts is found
    };

    static StatementFileError fileNotFound() { return {Kind::fileNotFound}; }
    static StatementFileError fileTooLarge(qint64 limitMegabytes) { return {Kind::fileTooLarge, {}, limitMegabytes}; }
    static StatementFileError empty(const QString &fileName) { return {Kind::empty, fileName}; }
    static StatementFileError notText(const QString &fileName) { return {Kind::notText, fileName}; }
    // `format`: "CODA", "MT940", "OFX"; `detail`: the reader's own localised text.
    static StatementFileError damaged(const QString &fileName, const QString &format, const QString &detail)
    {
        StatementFileError error(Kind::damaged, fileName);
        error.m_format = format;
        error.m_detail = detail;
        return error;
    }
    static StatementFileError noColumns(const QString &fileName) { return {Kind::noColumns, fileName}; }

    Kind kind() const { return Kind(m_kind); }
    qint64 limitMegabytes() const { return m_number; }
    QString fileName() const { return m_text; }
    QString format() const { return m_format; }
    QString detail() const { return m_detail; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const StatementFileError &other) const
    {
        return sameAs(other) && m_format == other.m_format && m_detail == other.m_detail;
    }

private:
    StatementFileError(Kind kind, QString text = {}, qint64 number = 0) : ReaderError(int(kind), std::move(text), number) {}

    QString m_format;
    QString m_detail;
};
