/*
 * Carries one reading failure as a kind with at most one detail, a text or a line number, kept in
 * the fields of ReaderError. The static functions are the way to make a new error, and kind()
 * turns the stored number back into the enum for the two text functions.
 */
#pragma once

#include "import/ReaderError.h"

#include <QString>

class CODAParserError : public ReaderError
{
public:
    enum class Kind {
        invalidFormat,    // detail: already localised
        truncatedLine,    // line number
        invalidEncoding,
        missingHeader,
        noMovements,
        cutShort,         // a statement without its new balance at the end of the file
    };

    static CODAParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static CODAParserError truncatedLine(qint64 line) { return {Kind::truncatedLine, {}, line}; }
    static CODAParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static CODAParserError missingHeader() { return {Kind::missingHeader}; }
    static CODAParserError noMovements() { return {Kind::noMovements}; }
    static CODAParserError cutShort() { return {Kind::cutShort}; }

    Kind kind() const { return Kind(m_kind); }
    QString detail() const { return m_text; }
    qint64 line() const { return m_number; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const CODAParserError &other) const { return sameAs(other); }

private:
    // Private, so that a kind can't be paired with the wrong detail: truncatedLine(7) stores an
    // empty text and 7, while the other kinds leave the line at 0.
    CODAParserError(Kind kind, QString detail = {}, qint64 line = 0)
        : ReaderError(int(kind), std::move(detail), line)
    {
    }
};
