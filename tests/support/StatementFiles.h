#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>

#include <initializer_list>
#include <utility>

// Small statement files of each format, for the tests that read files through the
// import road. Each holds one debit of 12.50 on 24 March 2024 unless told otherwise.
namespace StatementFiles {

inline QByteArray codaRecord(QChar type, std::initializer_list<std::pair<int, QString>> fields)
{
    QString line(128, u' ');
    line[0] = type;
    for (const auto &[pos, text] : fields)
        line.replace(pos - 1, text.size(), text);
    return line.toLatin1() + "\r\n";
}

inline QByteArray coda()
{
    return codaRecord(u'0', {{6, QStringLiteral("240324")}, {128, QStringLiteral("2")}})
        + codaRecord(u'1', {{2, QStringLiteral("2")}, {6, QStringLiteral("BE68539007547034")}, {43, QStringLiteral("0")}, {44, QStringLiteral("000000001000000")},
                            {59, QStringLiteral("230324")}, {65, QStringLiteral("JAN PEETERS")}})
        + codaRecord(u'2', {{2, QStringLiteral("1")}, {3, QStringLiteral("0001")}, {7, QStringLiteral("0000")}, {32, QStringLiteral("1")}, {33, QStringLiteral("000000000012500")},
                            {48, QStringLiteral("240324")}, {54, QStringLiteral("0")}, {55, QStringLiteral("0150000")}, {62, QStringLiteral("0")},
                            {63, QStringLiteral("Factuur 42")}, {116, QStringLiteral("240324")}})
        + codaRecord(u'8', {{42, QStringLiteral("0")}, {43, QStringLiteral("000000000987500")}, {58, QStringLiteral("240324")}})
        + codaRecord(u'9', {});
}

inline QByteArray mt940()
{
    return QByteArray(":20:STMT-1\r\n:25:KREDBEBB/BE68539007547034\r\n:28C:1/1\r\n:60F:C240101EUR1000,00\r\n"
                      ":61:240324D12,50NTRFNONREF\r\n:86:Bakker\r\n:62F:C240331EUR987,50\r\n-\r\n");
}

inline QByteArray ofx()
{
    return QByteArray("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
                      "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240324120000\n<TRNAMT>-12.50\n<FITID>1\n"
                      "<NAME>DELHAIZE GENT\n</STMTTRN>\n</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n");
}

// A CSV of a known bank layout with `rows` distinct rows, one a day from 1 January 2024.
inline QByteArray knownLayoutCsv(int rows = 1)
{
    QByteArray data("Datum;Bedrag;Tegenpartij;Mededeling;Type verrichting;Munt;Rekening tegenpartij\n");
    const QDate first(2024, 1, 1);
    for (int i = 0; i < rows; ++i)
        data += first.addDays(i).toString(u"dd/MM/yy").toLatin1() + ";-" + QByteArray::number(i + 1)
            + ",50;Bakker " + QByteArray::number(i) + ";;Betaling;EUR;\n";
    return data;
}

// Headers that name no role: the columns are the user's to map. The first is unnamed.
inline QByteArray unnamedColumnsCsv()
{
    return QByteArray(";kol2;kol3\n24/03/2024;-12,50;Bakker\n25/03/2024;-3,00;\tKrant \n26/03/2024;-4,00;\n");
}

} // namespace StatementFiles
