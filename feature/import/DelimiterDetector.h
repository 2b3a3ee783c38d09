#pragma once

#include "import/CSVStructure.h"
#include "import/TextEncoding.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// Finds the layout of a CSV file of unknown origin: encoding, records, delimiter and
// header line. Pure functions of their arguments; any thread. Failures are thrown as
// CSVParserError.
class DelimiterDetector
{
public:
    struct HeaderRow
    {
        int index = 0;               // among the kept records
        int expectedCellCount = 1;

        bool operator==(const HeaderRow &) const = default;
    };

    // A file's text and where its records and header are, found before any data line is
    // split into cells, so that the rows can be read one line at a time.
    struct Layout
    {
        struct Record
        {
            qsizetype start = 0;  // in `text`
            qsizetype size = 0;
            qint64 line = 1;      // the file line (from 1) it begins on
        };

        QString text;             // the whole decoded text
        TextEncoding encoding = TextEncoding::utf8;
        QChar delimiter;
        HeaderRow header;
        QStringList headers;      // trimmed header cells
        QList<Record> records;    // every non-blank record, the header's among them

        QStringView record(qsizetype i) const { return QStringView(text).sliced(records[i].start, records[i].size); }
        // The cells of record i (untrimmed), or none when it has too few to be data.
        std::optional<QStringList> dataCells(qsizetype i) const;
    };

    static constexpr int delimiterSampleLines = 10;
    static constexpr int headerSampleLines = 20;
    static constexpr int fewestHeaderCells = 3;

    // The whole structure. invalidEncoding, invalidFormat (not text, too few lines) or
    // noTransactionsFound when no line after the header has enough cells.
    CSVStructure detect(const QByteArray &data) const;
    // The layout detect() finds, with the same failures, its data lines not split yet.
    Layout layout(const QByteArray &data) const;
    // The structure of a layout, as detect() gives it. With `mostDataLines`, a head of
    // it: the first data lines only, and the short lines met before the last of them.
    static CSVStructure structure(Layout layout, qsizetype mostDataLines = -1);

    // The text and its encoding: strict UTF-8 (a byte order mark dropped), else
    // Windows-1252, else ISO Latin 1; the first that gives a non-empty text holding
    // one of ";", ",", tab or "|". Throws invalidEncoding.
    static std::pair<QString, TextEncoding> decode(const QByteArray &data);

    // The non-blank records of the text, in order. A record ends at a line break
    // outside double quotes, so a quoted cell may hold line breaks; when a quote is
    // never closed, every line break ends a record instead, so one stray quote cannot
    // swallow the rest of the file. Views into `text`.
    static QList<QStringView> records(QStringView text);

    // The line of the text (from 1; CR LF is one break) each record, a view into `text`
    // in text order as records() gives them, begins on.
    static QList<qint64> lineNumbers(QStringView text, const QList<QStringView> &records);

    static QChar detectDelimiter(const QList<QStringView> &lines);
    static QChar detectDelimiter(const QStringList &lines);
    static HeaderRow detectHeaderRow(const QList<QStringView> &lines, QChar delimiter);
    static HeaderRow detectHeaderRow(const QStringList &lines, QChar delimiter);

    // The cells of one record. A double quote opens or closes quoting and is dropped;
    // inside quotes a doubled quote is one quote character and a CR LF pair is one
    // line feed; the delimiter outside quotes ends a cell. Cells are not trimmed, and
    // a record always has at least one cell.
    static QStringList parseCSVLine(QStringView line, QChar delimiter);

private:
    static QStringList splitRecord(QStringView line, QChar delimiter, qsizetype expectedCells);
};
