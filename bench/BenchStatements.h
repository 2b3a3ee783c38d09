/*
 * Builds whole bank statement files in memory as CODA, MT940, OFX and CSV bytes. Dates, amounts
 * and names follow from the row index by remainders, so a row can be worked out by hand, and days
 * stay within 1 to 28 so that they exist in any month. The four builders share digits() for
 * zero-padded numbers and field() for fitting generated text into a format. For varied text, call
 * variedLines first with at least as many lines as the builder gets rows, because the builders
 * read entry i for row i without a check of their own.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include "devtools/VariedStatementText.h"

#include <initializer_list>
#include <utility>

// Generated statement files for the reader and import benchmarks, the same on every run.
// `varied` (a list from variedLines, one per movement): the movements' counterparties and
// descriptions as real statements give them instead of a few repeated ones.
namespace benchstatements {

using Varied = QList<variedtext::Line>;

// `count` lines as in benchdata::variedLedger, in the files' character set (the generator
// writes ASCII).
inline Varied variedLines(int count)
{
    // The constant seed keeps the texts independent of clock and chance, so timings of different
    // runs compare the same input.
    variedtext::Lines lines(20250314);
    Varied result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(lines.any(QDate(2024, 1, 1 + i % 28)));
    return result;
}

// A text cut to a fixed field of `width` characters, without the format's separator `cut`.
inline QByteArray field(const QString &text, qsizetype width, char cut = 0)
{
    // Latin-1 gives one byte per character, so the width counts bytes and characters alike and
    // fixed columns stay aligned.
    QByteArray bytes = text.toLatin1();
    if (cut)
        bytes.replace(cut, ' ');
    // A width of 0 means no limit. A shorter text is not padded here; codaRecord's blanks do that.
    return width > 0 ? bytes.left(width) : bytes;
}

// Positions count from 1, as in the format's tables, hence the pos - 1 below. Each text overwrites
// as many blanks as it is long, so it has to end by column 128 or the record loses its fixed
// length. For example, 15 digits at 44 fill columns 44 to 58, and the next field starts at 59.
inline QByteArray codaRecord(char type, std::initializer_list<std::pair<int, QByteArray>> fields)
{
    QByteArray line(128, ' ');
    line[0] = type;
    for (const auto &[pos, text] : fields)
        line.replace(pos - 1, text.size(), text);
    return line + "\r\n";
}

// Pads but does not cut: digits(7, 4) gives "0007", while a value wider than the field keeps its
// length and would shift what follows. Pass no negative value, since the zeros would go in front
// of the minus sign; callers use qAbs and write the sign separately.
inline QByteArray digits(qint64 value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

// Statements of at most 9,999 movements (the sequence number has four digits), each
// with balances its movements add up to.
inline QByteArray codaFile(int movements, const Varied *varied = nullptr)
{
    QByteArray data;
    qint64 balance = 1000000;  // thousandths
    // The inner loop advances i, so each outer pass writes one statement and the balance carries
    // over into the next. Zero movements give an empty file.
    for (int i = 0; i < movements;) {
        data += codaRecord('0', {{6, "150124"}, {128, "2"}});
        // The sign in column 43 can be a fixed "0" because the balance stays positive: each debit
        // is followed by a credit 7 larger. The first two movements take 1000000 to 999000 and
        // then to 1000007. Changing the amounts or the order of signs would break this.
        data += codaRecord('1', {{2, "2"}, {6, "BE68539007547034"}, {43, "0"}, {44, digits(balance, 15)},
                                 {59, "010124"}, {65, "JAN PEETERS"}});
        for (int seq = 1; seq <= 9999 && i < movements; ++seq, ++i) {
            const QByteArray day = digits(1 + i % 28, 2);
            const qint64 amount = 1000 + (i % 5000) * 7;
            const bool debit = i % 2 == 0;
            balance += debit ? -amount : amount;
            // The message is cut to 106 characters, 53 for each of two records. With 53 or fewer,
            // mid(53) is empty and the second record's field stays blank. Column 62 is "0" here
            // for free text and "1" below for the structured form.
            if (varied) {
                // A free message over the first two records' communication fields.
                const QByteArray text = field(varied->at(i).description, 106);
                data += codaRecord('2', {{2, "1"}, {3, digits(seq, 4)}, {7, "0000"}, {32, debit ? "1" : "0"},
                                         {33, digits(amount, 15)}, {48, day + "0124"}, {54, "0"}, {55, "0150000"},
                                         {62, "0"}, {63, text.left(53)}, {116, day + "0124"}});
                data += codaRecord('2', {{2, "2"}, {3, digits(seq, 4)}, {7, "0000"}, {11, text.mid(53)},
                                         {99, "GEBABEBB"}});
                data += codaRecord('2', {{2, "3"}, {3, digits(seq, 4)}, {7, "0000"}, {11, "BE71096123456769"},
                                         {48, field(varied->at(i).counterparty, 35)}});
                // The loop header still advances both seq and i, so varied movements are numbered
                // like the fixed ones.
                continue;
            }
            data += codaRecord('2', {{2, "1"}, {3, digits(seq, 4)}, {7, "0000"}, {32, debit ? "1" : "0"},
                                     {33, digits(amount, 15)}, {48, day + "0124"}, {54, "0"}, {55, "0150000"},
                                     {62, "1"}, {63, "101" + digits(100000000 + i, 12)}, {116, day + "0124"}});
            data += codaRecord('2', {{2, "2"}, {3, digits(seq, 4)}, {7, "0000"}, {11, "Factuur " + QByteArray::number(i)},
                                     {99, "GEBABEBB"}});
            data += codaRecord('2', {{2, "3"}, {3, digits(seq, 4)}, {7, "0000"}, {11, "BE71096123456769"},
                                     {48, "LEVERANCIER " + QByteArray::number(i % 97)}});
        }
        data += codaRecord('8', {{42, balance < 0 ? "1" : "0"}, {43, digits(qAbs(balance), 15)}, {58, "310124"}});
        data += codaRecord('9', {});
    }
    return data;
}

// Drops the sign, which callers write as C or D, and pads the cents: -123405 becomes "1234,05".
inline QByteArray mt940Amount(qint64 cents)
{
    return QByteArray::number(qAbs(cents) / 100) + "," + digits(qAbs(cents) % 100, 2);
}

inline QByteArray mt940File(int movements, const Varied *varied = nullptr)
{
    QByteArray data;
    const int perStatement = 500;
    qint64 balance = 100000;  // cents
    for (int i = 0; i < movements; ++i) {
        if (i % perStatement == 0) {
            // A new statement first closes the one before it, with the same balance that then
            // opens the new one. The last statement has no successor, so its closing balance is
            // written after the loop.
            if (i > 0)
                data += ":62F:" + QByteArray(balance < 0 ? "D" : "C") + "240131EUR" + mt940Amount(balance) + "\r\n-\r\n";
            data += ":20:STMT" + QByteArray::number(i / perStatement) + "\r\n:25:BE68539007547034\r\n:28C:1/1\r\n"
                    ":60F:" + QByteArray(balance < 0 ? "D" : "C") + "240101EUR" + mt940Amount(balance) + "\r\n";
        }
        const QByteArray day = digits(1 + i % 28, 2);
        const qint64 cents = 1000 + (i % 90000);
        const bool credit = i % 2;
        balance += credit ? cents : -cents;
        data += ":61:2401" + day + "01" + day + (credit ? "C" : "D") + mt940Amount(cents) + "NTRFNONREF//B"
                + QByteArray::number(i) + "\r\n";
        if (varied) {
            // The slash separates the parts of this line, so slashes within the texts become
            // spaces; otherwise a name holding one would be read as two parts.
            data += ":86:/CNTP/BE71096123456769/GKCCBEBB/" + field(varied->at(i).counterparty, 70, '/')
                    + "/GENT//REMI/USTD//" + field(varied->at(i).description, 140, '/') + "/\r\n";
            continue;
        }
        data += ":86:/CNTP/BE71096123456769/GKCCBEBB/LEVERANCIER " + QByteArray::number(i % 97)
                + "/GENT//REMI/+++101/0001/" + QByteArray::number(10000 + i % 90000) + "+++\r\n";
    }
    data += ":62F:" + QByteArray(balance < 0 ? "D" : "C") + "240131EUR" + mt940Amount(balance) + "\r\n-\r\n";
    return data;
}

inline QByteArray ofxFile(int transactions, const Varied *varied = nullptr)
{
    QByteArray data = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<BANKTRANLIST>\r\n";
    static const char *names[] = {"DELHAIZE GENT", "COLRUYT", "SHELL", "PROXIMUS", "NETFLIX", "LOON WERKGEVER NV"};
    for (int i = 0; i < transactions; ++i) {
        const QByteArray day = digits(1 + i % 28, 2);
        // The ampersand is escaped after the name is cut to 32 characters, so an "&amp;" is
        // neither split nor counted as five. The row index as FITID keeps the transactions
        // distinct.
        data += "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>202401" + day + "120000.000[+1:CET]\r\n<TRNAMT>"
                + (i % 2 ? "" : "-") + QByteArray::number(1 + i % 500) + "." + digits(i % 100, 2)
                + "\r\n<FITID>" + QByteArray::number(i) + "\r\n<NAME>"
                + (varied ? field(varied->at(i).counterparty, 32).replace("&", "&amp;") : QByteArray(names[i % 6]))
                + "\r\n<MEMO>"
                + (varied ? field(varied->at(i).description, 0).replace("&", "&amp;")
                          : "Betaling " + QByteArray::number(i))
                + "\r\n</STMTTRN>\r\n";
    }
    data += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return data;
}

// A bank's web-banking CSV export in KBC's layout: Windows-1252, 18 columns with a signed
// amount beside the credit and debit columns, the counterparty's name and account,
// structured or free messages, quoted cells holding ";", and a summary line at the end.
inline QByteArray bankCsvFile(int rows, const Varied *varied = nullptr)
{
    // The byte \xC9 is É in Windows-1252, so this name is not valid UTF-8 and makes a reader deal
    // with the character set.
    static const char *const names[] = {"DELHAIZE GENT", "COLRUYT HALLE", "SHELL BRUSSEL", "PROXIMUS NV", "NETFLIX",
                                        "WERKGEVER NV", "BAKKERIJ JANSSENS", "APOTHEEK DE LINDE", "CAF\xC9 LEON"};
    QByteArray data = "Rekeningnummer;Rubrieknaam;Naam;Munt;Afschriftnummer;Datum;Omschrijving;Valuta;Bedrag;Saldo;"
                      "credit;debet;rekeningnummer tegenpartij;BIC tegenpartij;Naam tegenpartij;Adres tegenpartij;"
                      "gestructureerde mededeling;Vrije mededeling\r\n";
    data.reserve(qsizetype(rows) * 250);
    for (int i = 0; i < rows; ++i) {
        // The month moves on every 28 rows and the dates repeat after 336: row 30 is 03/02/2024.
        const QByteArray day = digits(1 + i % 28, 2) + "/" + digits(1 + (i / 28) % 12, 2) + "/2024";
        const bool credit = i % 5 == 0;
        const QByteArray amount = QByteArray::number(1 + i % 900) + "," + digits(i % 100, 2);
        // The name also goes into an unquoted cell, so it must not hold a semicolon. The
        // description is quoted and may keep its semicolons, but loses double quotes, which would
        // end the cell early.
        const QByteArray name = varied ? field(varied->at(i).counterparty, 0, ';') : QByteArray(names[i % 9]);
        const QByteArray description =
            varied ? field(varied->at(i).description, 0, '"') : "EUROPESE OVERSCHRIJVING; " + name;
        // Row 7 is a debit of 8,07: the signed column holds "-8,07", credit is empty and debet
        // holds "8,07". The Saldo cell is the same in every row, so balances cannot be checked
        // against amounts.
        data += "BE68 5390 0754 7034;Zichtrekening;PEETERS JAN;EUR;2024/" + digits(1 + i / 500, 3) + ";" + day
                + ";\"" + description + "\";" + day + ";" + (credit ? "" : "-") + amount
                + ";1.234,56;" + (credit ? amount : QByteArray()) + ";" + (credit ? QByteArray() : amount)
                + ";BE71 0961 " + digits(1000 + i % 9000, 4) + " 6769;GKCCBEBB;" + name + ";Kerkstraat 1 9000 Gent;"
                + (i % 2 ? "+++101/0001/" + digits(10000 + i % 90000, 5) + "+++" : QByteArray()) + ";"
                + (i % 2 ? QByteArray() : "Factuur " + QByteArray::number(i)) + "\r\n";
    }
    data += ";;;;;;Totaal;;;;;;;;;;;\r\n";
    return data;
}

}  // namespace benchstatements
