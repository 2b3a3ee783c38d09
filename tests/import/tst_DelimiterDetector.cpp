/*
 * Checks how raw CSV bytes become a structure: decoding, choice of delimiter, search for the
 * header row, splitting into cells and filtering of data rows. The static steps are tested alone
 * with small tables, and the later tests send whole files through detect, which throws a
 * CSVParserError when a step cannot go on. The last test covers ImportResult, which runs the same
 * detection on its stored bytes and gives empty results where detect would throw.
 */
#include "import/CSVParserError.h"
#include "import/DelimiterDetector.h"
#include "import/ImportResult.h"
#include "localization/L10n.h"

#include <QtTest>

// No line end follows the last line, so files built here also cover an ending without a line
// break.
static QByteArray lines(const QStringList &list, const char *end = "\n")
{
    return list.join(QString::fromLatin1(end)).toUtf8();
}

class TestDelimiterDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delimiter_data();
    void delimiter();
    void headerRow_data();
    void headerRow();
    void parseCSVLine_data();
    void parseCSVLine();
    void keepsDataLinesNearTheExpectedCount();
    void crLfGivesTheSameStructure();
    void failures_data();
    void failures();
    void decoding_data();
    void decoding();
    void quotedLineBreakStaysInTheCell();
    void unclosedQuoteFallsBackToLines();
    void sampleRowsAndMappingInputs();
};

void TestDelimiterDetector::delimiter_data()
{
    QTest::addColumn<QStringList>("sample");
    QTest::addColumn<QString>("delimiter");

    QStringList fourSemicolons;
    for (int i = 0; i < 10; ++i)
        fourSemicolons << (i < 3 ? QStringLiteral("a;b;c,x;d;e") : QStringLiteral("a;b;c;d;e"));
    // ";" scores 4 x 10 = 40; "," has 3 hits out of 10, fewer than 5, and scores nothing.
    QTest::newRow("score 40 beats three commas") << fourSemicolons << ";";
    // Each character occurs once in both lines, so both score 1 x 2 = 2. The semicolon wins a tie
    // because a later candidate has to score higher to replace it.
    QTest::newRow("equal scores keep the semicolon") << QStringList{"a;b,c", "d;e,f"} << ";";
    QTest::newRow("commas") << QStringList{"a,b,c", "1,2,3", "4,5,6"} << ",";
    QTest::newRow("tabs") << QStringList{"a\tb\tc", "1\t2\t3"} << "\t";
    QTest::newRow("pipes") << QStringList{"a|b|c", "1|2|3"} << "|";
    // The semicolons all stand inside quotes and are skipped, which leaves one comma in each line.
    QTest::newRow("quoted semicolons do not count") << QStringList{"a,\"b;c;d;e\"", "1,\"2;3;4;5\""} << ",";
    QStringList single;
    for (int i = 0; i < 10; ++i)
        single << (i < 4 ? QStringLiteral("a,b") : QStringLiteral("plain"));
    // The comma occurs in 4 of 10 lines, fewer than the 5 needed, and so scores nothing. With no
    // score at all the semicolon is the fallback.
    QTest::newRow("fewer hits than half the sample") << single << ";";
    QStringList eleven;
    for (int i = 0; i < 10; ++i)
        eleven << QStringLiteral("a;b");
    for (int i = 0; i < 5; ++i)
        eleven << QStringLiteral("a,b,c,d,e,f,g,h");
    QTest::newRow("only ten lines are sampled") << eleven << ";";
    // Median at hits / 2: counts 1, 1, 3, 3 give median 3 with consistency 2 (score 6);
    // commas 2, 2, 2 in three of four lines score 6 as well, so ";" stays.
    QTest::newRow("even hit count takes the upper middle")
        << QStringList{"a;b", "a;b", "a;b;c;d,x,y", "a;b;c;d,x,y"} << ";";
}

void TestDelimiterDetector::delimiter()
{
    QFETCH(QStringList, sample);
    QFETCH(QString, delimiter);
    QCOMPARE(QString(DelimiterDetector::detectDelimiter(sample)), delimiter);
}

void TestDelimiterDetector::headerRow_data()
{
    QTest::addColumn<QStringList>("sample");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");

    QStringList titled = {"Rekeninguittreksel januari"};
    titled << "a;b;c;d;e;f;g;h";
    for (int i = 0; i < 5; ++i)
        titled << "1;2;3;4;5;6;7;8";
    // Six of the seven lines have eight cells, so eight is the expected count. The header is the
    // first line that reaches it, which steps over the one-cell title.
    QTest::newRow("title over an 8-cell header") << titled << 1 << 8;
    QTest::newRow("two columns") << QStringList{"Datum;Bedrag", "01/02/2024;5", "02/02/2024;6"} << 0 << 2;
    // Without lines the result is still usable: row 0 and one cell.
    QTest::newRow("no line") << QStringList{} << 0 << 1;
    QTest::newRow("tie keeps the count met first")
        << QStringList{"a;b;c", "1;2;3", "a;b;c;d", "1;2;3;4"} << 0 << 3;
    QStringList late;
    for (int i = 0; i < 20; ++i)
        late << "x";
    late << "a;b;c" << "1;2;3";
    QTest::newRow("only twenty lines are sampled") << late << 0 << 1;
}

void TestDelimiterDetector::headerRow()
{
    QFETCH(QStringList, sample);
    QFETCH(int, index);
    QFETCH(int, expected);
    const DelimiterDetector::HeaderRow row = DelimiterDetector::detectHeaderRow(sample, u';');
    QCOMPARE(row.index, index);
    QCOMPARE(row.expectedCellCount, expected);
}

void TestDelimiterDetector::parseCSVLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("quoted delimiter") << "a;\"b;c\";d" << QStringList{"a", "b;c", "d"};
    // A delimiter at the end opens one more, empty cell. Dropping it would make the row one cell
    // shorter than its header.
    QTest::newRow("trailing delimiter") << "a;b;" << QStringList{"a", "b", ""};
    // Spaces are kept at this level. Headers are trimmed later by detect, and sample values by the
    // classifier.
    QTest::newRow("cells are not trimmed") << " a ; b" << QStringList{" a ", " b"};
    // Two quotes inside a quoted cell stand for one quote character and do not end the cell.
    QTest::newRow("doubled quote inside quotes") << "\"say \"\"hi\"\"\";x" << QStringList{"say \"hi\"", "x"};
    QTest::newRow("empty quoted cell") << "a;\"\";b" << QStringList{"a", "", "b"};
    // An empty line gives one empty cell and not an empty list, so the first cell can be read in
    // either case.
    QTest::newRow("empty line") << "" << QStringList{""};
    QTest::newRow("quoted CR LF becomes a line feed") << "\"one\r\ntwo\";x" << QStringList{"one\ntwo", "x"};
}

void TestDelimiterDetector::parseCSVLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    QCOMPARE(DelimiterDetector::parseCSVLine(line, u';'), cells);
}

void TestDelimiterDetector::keepsDataLinesNearTheExpectedCount()
{
    const CSVStructure structure = DelimiterDetector().detect(
        lines({"a;b;c;d;e;f", "1;2;3;4;5;6", "1;2;3;4;5", "1;2;3;4;5;6;7", "1;2;3;4", "1;2;3;4;5;6"}));
    // The header has six cells, and a row may differ from that by one: the rows with five and
    // seven cells stay, the one with four is dropped.
    QCOMPARE(structure.dataLines.size(), 4);
    // The kept rows are neither padded nor cut, so code that reads them has to check the length
    // before taking a cell.
    QCOMPARE(structure.dataLines[1].size(), 5);
    QCOMPARE(structure.dataLines[2].size(), 7);
}

void TestDelimiterDetector::crLfGivesTheSameStructure()
{
    // The padded headers and the blank line are there on purpose: the headers come back trimmed
    // and the blank line gives no data row.
    const QStringList text = {"  Datum ; Bedrag ;Tegenpartij", "01/02/2024;-5,00;A", "", "02/02/2024;6,00;B"};
    CSVStructure lf = DelimiterDetector().detect(lines(text));
    CSVStructure crlf = DelimiterDetector().detect(lines(text, "\r\n"));
    QCOMPARE(crlf.dataLines, lf.dataLines);
    QCOMPARE(crlf.headers, (QStringList{"Datum", "Bedrag", "Tegenpartij"}));
    QCOMPARE(crlf.headerRowIndex, 0);
    QCOMPARE(crlf.dataLines.size(), 2);
    QCOMPARE(crlf.delimiter, QChar(u';'));
    // The raw text keeps its CR LF line ends, though the rows split from it are the same as with
    // LF.
    QCOMPARE(crlf.rawContent, QString::fromUtf8(lines(text, "\r\n")));
}

void TestDelimiterDetector::failures_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("empty file") << QByteArray() << int(CSVParserError::Kind::invalidEncoding) << "";
    // Text without any known delimiter is reported with the same kind as an empty file.
    QTest::newRow("no delimiter character") << QByteArray("just text\nmore") << int(CSVParserError::Kind::invalidEncoding) << "";
    // Blank lines do not count, so one line remains here, which is too few for a header and data.
    QTest::newRow("one line") << QByteArray("a;b;c\n\n") << int(CSVParserError::Kind::invalidFormat)
                              << L10n::string(u"error_csv_detail_too_few_lines");
    // Two lines pass the check on the number of lines, but no data row is left, which has a kind
    // of its own.
    QTest::newRow("header is the last line") << QByteArray("title\na;b;c") << int(CSVParserError::Kind::noTransactionsFound) << "";
    // Binary bytes decode in ISO Latin 1 and split into cells; their control characters give them away.
    static const char binary[] = "PK\x03\x04;\x14\x00\x08\n\x00\x21;\xB7\x7F;\x1B\n\x90;\x01;\x02";
    // The size is passed because the bytes include NUL, at which a plain C string would end. The
    // minus 1 leaves out the NUL that the compiler adds to the literal.
    QTest::newRow("binary bytes") << QByteArray(binary, sizeof binary - 1) << int(CSVParserError::Kind::invalidFormat)
                                  << L10n::string(u"error_csv_detail_not_text");
    // A single NUL in otherwise good text is enough to refuse the file.
    static const char nul[] = "a;b;c\n1;2;\x00\n";
    QTest::newRow("one NUL in a text") << QByteArray(nul, sizeof nul - 1) << int(CSVParserError::Kind::invalidFormat)
                                       << L10n::string(u"error_csv_detail_not_text");
}

void TestDelimiterDetector::failures()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    try {
        DelimiterDetector().detect(data);
        // This is reached only if detect returned normally, so a file that is accepted by mistake
        // fails the test.
        QFAIL("no error");
    } catch (const CSVParserError &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.text(), detail);
        QVERIFY(!error.errorDescription().isEmpty());
        // Kinds without a detail have an empty text. Where there is one, the message shown to the
        // user has to include it.
        if (!detail.isEmpty())
            QVERIFY(error.errorDescription().contains(detail));
    }
}

void TestDelimiterDetector::decoding_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    // UTF-8 is tried first, and its byte order mark is dropped so that it does not become part of
    // the first header.
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xEF\xBB\xBFx;\xC3\xA9") << QString::fromUtf8("x;é")
                                                << int(TextEncoding::utf8);
    // A lone 0xE9 is not valid UTF-8, so decoding moves on to Windows-1252.
    QTest::newRow("latin 1 e acute") << QByteArray("x;\xE9") << QString::fromUtf8("x;é") << int(TextEncoding::windowsCP1252);
    // Before ISO Latin 1, Windows-1252 reads 0x80 as the euro sign.
    QTest::newRow("windows-1252 euro") << QByteArray("5\x80;x") << QString::fromUtf8("5€;x") << int(TextEncoding::windowsCP1252);
    // Windows-1252 has no character for 0x81. ISO Latin 1 comes last because it gives each byte a
    // character and so cannot fail.
    QTest::newRow("byte undefined in windows-1252") << QByteArray("\x81;x") << QString(QChar(0x81)) + ";x"
                                                    << int(TextEncoding::isoLatin1);
}

void TestDelimiterDetector::decoding()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    const auto [decoded, used] = DelimiterDetector::decode(data);
    QCOMPARE(decoded, text);
    QCOMPARE(int(used), encoding);
}

void TestDelimiterDetector::quotedLineBreakStaysInTheCell()
{
    // Rows have to be split with the quotes in mind. Cutting at each line break would tear the
    // first data row in two.
    const CSVStructure structure = DelimiterDetector().detect(
        "Datum;Bedrag;Mededeling\r\n01/02/2024;-5,00;\"eerste regel\r\ntweede regel\"\r\n02/02/2024;1,00;x\r\n");
    QCOMPARE(structure.dataLines.size(), 2);
    QCOMPARE(structure.dataLines[0][2], QStringLiteral("eerste regel\ntweede regel"));
    QCOMPARE(structure.dataLines[1][0], QStringLiteral("02/02/2024"));
}

void TestDelimiterDetector::unclosedQuoteFallsBackToLines()
{
    const CSVStructure structure =
        DelimiterDetector().detect("Datum;Bedrag;Mededeling\n01/02/2024;-5,00;\"open\n02/02/2024;1,00;x\n03/02/2024;2,00;y\n");
    // Read strictly, the open quote would swallow the rest of the file into one cell. Splitting by
    // plain lines instead keeps all three rows, and the two after the open quote stay whole.
    QCOMPARE(structure.dataLines.size(), 3);
    QCOMPARE(structure.dataLines[2], (QStringList{"03/02/2024", "2,00", "y"}));
}

void TestDelimiterDetector::sampleRowsAndMappingInputs()
{
    ImportResult result;
    // Without CSV data, as with the other kinds of source, there is nothing to sample or map, and
    // that is not an error.
    QVERIFY(result.sampleRows(5).isEmpty());
    QVERIFY(!result.mappingInputs());

    result.csvData = QByteArray("a;b;c\n1;2;3\n4;5;6\n7;8;9\n");
    // The argument is an upper limit and the header row is not counted, so three data rows come
    // back for a limit of five.
    QCOMPARE(result.sampleRows(5).size(), 3);
    QCOMPARE(result.sampleRows(2), (QList<QStringList>{{"1", "2", "3"}, {"4", "5", "6"}}));
    const auto inputs = result.mappingInputs();
    QVERIFY(inputs);
    QCOMPARE(inputs->data, *result.csvData);
    QCOMPARE(inputs->structure.headers, (QStringList{"a", "b", "c"}));

    // Detection throws for a single line, yet both calls answer with an empty result. The data was
    // replaced after earlier calls, so the result has to follow the current bytes.
    result.csvData = QByteArray("only one line;");
    QVERIFY(result.sampleRows(5).isEmpty());
    QVERIFY(!result.mappingInputs());
}

QTEST_GUILESS_MAIN(TestDelimiterDetector)
#include "tst_DelimiterDetector.moc"
