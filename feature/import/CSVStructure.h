#pragma once

#include "import/TextEncoding.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The detected layout of one CSV file.
struct CSVStructure
{
    QChar delimiter;                 // ';', ',', tab or '|'
    TextEncoding encoding = TextEncoding::utf8;
    int headerRowIndex = 0;          // among the file's non-blank lines
    QStringList headers;             // trimmed header cells
    QList<QStringList> dataLines;    // untrimmed cells of every kept line after the header
    QString rawContent;              // the whole decoded text
    QList<qint64> dataLineNumbers;   // the file line (from 1) each data line begins on
    QList<qint64> shortLineNumbers;  // lines after the header with too few cells to be data

    bool operator==(const CSVStructure &) const = default;
};
