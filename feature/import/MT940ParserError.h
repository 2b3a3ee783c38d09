/*
 * Carries one reason why reading an MT940 file failed, with a detail text for the kinds that need
 * one. A named factory builds the error and hands the base class the kind as an int; kind() turns
 * that number back into the enum for the two message methods.
 */
#pragma once

#include "import/ReaderError.h"

#include <QString>

class MT940ParserError : public ReaderError
{
public:
    enum class Kind {
        invalidFormat,        // detail: already localised
        missingRequiredTag,   // the tag
        invalidDate,          // the date as found
        invalidAmount,        // a detail or the amount as found
        invalidEncoding,
        emptyFile,
        cutShort,             // the file ends before its last statement does
    };

    static MT940ParserError invalidFormat(const QString &detail) { return {Kind::invalidFormat, detail}; }
    static MT940ParserError missingRequiredTag(const QString &tag) { return {Kind::missingRequiredTag, tag}; }
    static MT940ParserError invalidDate(const QString &date) { return {Kind::invalidDate, date}; }
    static MT940ParserError invalidAmount(const QString &amount) { return {Kind::invalidAmount, amount}; }
    static MT940ParserError invalidEncoding() { return {Kind::invalidEncoding}; }
    static MT940ParserError emptyFile() { return {Kind::emptyFile}; }
    static MT940ParserError cutShort() { return {Kind::cutShort}; }

    Kind kind() const { return Kind(m_kind); }
    QString text() const { return m_text; }

    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const MT940ParserError &other) const { return sameAs(other); }

private:
    // Private, so that each kind is made with the detail it expects; not explicit, because the
    // factories return braced lists.
    MT940ParserError(Kind kind, QString text = {}) : ReaderError(int(kind), std::move(text), 0) {}
};
