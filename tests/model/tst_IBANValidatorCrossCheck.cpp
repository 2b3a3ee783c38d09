// Cross-checks the Belgian bank directory, the IBAN country lengths and Belgian IBAN
// validation against python-stdnum (Debian python3-stdnum), when it is installed.

#include "model/BelgianBankDirectory.h"
#include "model/IBANValidator.h"

#include "IBANLayoutSamples.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

// Reads "code\tNNN", "iban\tTEXT", "foreign\tTEXT" and "length\tCC" lines and answers each with one line.
static const char oracleScript[] = R"PY(
import re, sys
try:
    from stdnum import numdb, iban
    from stdnum.be import iban as be_iban
except ImportError:
    sys.exit(3)
banks = numdb.get('be/banks')
ibans = numdb.get('iban')
out = []
for line in sys.stdin.buffer.read().decode('utf-8').split('\n'):
    if not line:
        continue
    kind, _, arg = line.partition('\t')
    if kind == 'code':
        info = banks.info(arg)[0][1]
        out.append(('1\t' + info.get('bic', '')) if info else '0\t')
    elif kind == 'iban':
        out.append('1' if be_iban.is_valid(arg) else '0')
    elif kind == 'foreign':
        out.append('1' if iban.is_valid(arg, check_country=False) else '0')
    elif kind == 'length':
        info = ibans.info(arg)[0][1]
        bban = info.get('bban') if info else None
        out.append(str(4 + sum(int(n) for n in re.findall(r'(\d+)!', bban))) if bban else '')
sys.stdout.write('\n'.join(out) + '\n')
)PY";

// Where the directory (National Bank list of 29/07/2026) and stdnum 1.18's older list
// disagree: bank code -> stdnum's BIC ("" when stdnum has no bank for the code).
// The directory holds; these are checked only to notice when stdnum catches up.
static const QHash<QString, QString> knownDifferences{
    // bpost bank became part of BNP Paribas Fortis.
    {"000", "BPOTBEB1"}, {"299", "BPOTBEB1"}, {"679", "PCHQBEBB"},
    // Reassigned codes.
    {"640", "ADIABE22"}, {"941", "CVMCBEBB"}, {"948", "HOMNBEB1"},
    // Codes handed out after stdnum's list.
    {"115", ""}, {"116", ""}, {"128", ""}, {"130", ""}, {"167", ""}, {"603", ""}, {"604", ""},
    {"606", ""}, {"650", ""}, {"689", ""}, {"695", ""}, {"699", ""}, {"903", ""}, {"904", ""},
    {"905", ""}, {"907", ""},
};

// Placeholders the list carries for banks without a BIC.
static bool isPlaceholderBic(const QString &bic)
{
    // The spelling must match exactly, which is why two cases of the same word are listed.
    return bic == u"N/A" || bic == u"nav" || bic == u"NAV" || bic == u"NYA" || bic == u"-";
}

// Bank codes are three characters with leading zeros, so 7 becomes "007". The directory and the
// table of differences are both asked with this form.
static QString code3(int code)
{
    return QString::number(code).rightJustified(3, u'0');
}

// A Belgian IBAN with correct ISO check digits around the given twelve national digits.
static QString withIsoCheck(const QString &national)
{
    // With 00 as check digits the remainder is what the real ones must fill up to 98, which is 1
    // modulo 97. For 539007547034 it is 30, so the check digits become 68. Remainders 0 to 96 give
    // 98 down to 02. The national part must be ASCII digits: mod97 answers -1 for other
    // characters, and the result would be 99.
    const int remainder = IBANValidator::mod97(QStringLiteral("BE00") + national);
    return QStringLiteral("BE") + QString::number(98 - remainder).rightJustified(2, u'0') + national;
}

// The check is the first ten digits modulo 97, with 97 written for 0: 5390075470 gives 34 and
// 5390000067 gives 97. A remainder below ten gets a leading zero.
static QString nationalCheck(qint64 first10)
{
    const int r = int(first10 % 97);
    return QString::number(r == 0 ? 97 : r).rightJustified(2, u'0');
}

// The drawn bank code is kept beside the text, because a swapped, mistyped or foreign digit can
// make it unreadable there.
struct Sample
{
    QString iban;
    int code;
};

// Takes nine forms in turn, some valid and some broken in one chosen way, so 450 samples hold
// fifty of each. The expected verdict is not stored: the library and the validator only have to
// agree.
static QList<Sample> generateSamples(int count)
{
    // The fixed seed gives the same samples on every run, so a disagreement can be repeated.
    QRandomGenerator random(20260729);
    QList<Sample> samples;
    for (int i = 0; i < count; ++i) {
        const int code = random.bounded(1000);
        // The code fills the first three of ten digits and a random number the other seven. The
        // product needs 64 bits, since 999 times 10000000 does not fit in 32.
        qint64 first10 = qint64(code) * 10000000 + random.bounded(10000000);
        if (i % 9 == 6)
            first10 -= first10 % 97; // national remainder 0: the check digits are 97
        // Codes below 100 would otherwise lose their leading zeros and shorten the IBAN.
        const QString digits10 = QString::number(first10).rightJustified(10, u'0');
        QString national = digits10 + nationalCheck(first10);
        QString iban;
        switch (i % 9) {
        case 0:
        case 6:
            iban = withIsoCheck(national);
            break;
        case 1: // as people type it
            // Groups of four in lower case; both sides have to clean the text before checking it.
            iban = IBANValidator::formatted(withIsoCheck(national)).toLower();
            break;
        case 2: // national check off by one, ISO check digits made to fit
            // Steps through 1 to 97 and wraps: 34 becomes 35, 96 becomes 97 and 97 becomes 01. The
            // result is never the right check, and with new ISO digits around it only the national
            // rule can refuse the IBAN.
            national = digits10 + QString::number((national.right(2).toInt() % 97) + 1).rightJustified(2, u'0');
            iban = withIsoCheck(national);
            break;
        case 3: { // ISO check digits changed
            const QString good = withIsoCheck(national);
            const int check = good.mid(2, 2).toInt();
            // Stays within 02 to 98, the range that real check digits have, so the text is refused
            // for its remainder and not for an impossible value.
            iban = good.left(2) + QString::number(check == 98 ? 2 : check + 1).rightJustified(2, u'0') + good.mid(4);
            break;
        }
        case 4: { // two neighbouring digits swapped
            QString good = withIsoCheck(national);
            // The position runs from 4 to 14, so its right neighbour is at most 15, the last
            // digit. Two equal digits leave the IBAN unchanged and valid, which is why this form
            // has no fixed verdict.
            const int at = 4 + random.bounded(11);
            std::swap(good[at], good[at + 1]);
            iban = good;
            break;
        }
        case 5: { // one digit mistyped
            QString good = withIsoCheck(national);
            // Any digit after the country letters can be hit, the ISO check digits included.
            const int at = 2 + random.bounded(14);
            // Adds 1 to 9 and wraps at ten, so the new digit always differs from the old one.
            good[at] = QChar(u'0' + (good[at].unicode() - u'0' + 1 + random.bounded(9)) % 10);
            iban = good;
            break;
        }
        case 7: // national remainder 0 written as 00
            // Rounds down to a multiple of 97, whose correct national check would be 97. The
            // digits and the check computed above no longer apply, so the text is built anew.
            first10 -= first10 % 97;
            iban = withIsoCheck(QString::number(first10).rightJustified(10, u'0') + QStringLiteral("00"));
            break;
        case 8: { // a digit from another script: never a valid IBAN
            QString good = withIsoCheck(national);
            const int at = 4 + random.bounded(12);
            // Keeps the value of the digit and changes only its script, to Arabic-Indic.
            good[at] = QChar(char16_t(0x0660 + (good[at].unicode() - u'0')));
            iban = good;
            break;
        }
        }
        samples.append({iban, code});
    }
    return samples;
}

class TestIBANStdnumCrossCheck : public QObject
{
    Q_OBJECT

private:
    // The answers carry no label and are matched by position: here the index is the bank code
    // itself, and the other lists run parallel to the questions asked.
    QStringList stdnumCodeAnswers;
    QStringList stdnumIbanAnswers;
    QStringList stdnumLengthAnswers;
    QStringList stdnumLayoutAnswers;
    // A right and a broken IBAN for each sample country in turn, then one extra Dutch one.
    QStringList layoutIbans;
    QList<Sample> samples;
    QStringList countries;

private Q_SLOTS:
    // Runs once before the tests and puts all questions to a single Python process, since starting
    // one for each question would be slow. A skip here skips all the tests, so a machine without
    // Python or the library does not report failures.
    void initTestCase()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable())
            QSKIP("/usr/bin/python3 absent");

        samples = generateSamples(450);
        countries = IBANValidator::countryLengths().keys();
        // Gives the questions a fixed order. The same list later tells which country an answer
        // belongs to, so it must not change after this point.
        countries.sort();

        QString input;
        // The order of these loops is the order of the answers: codes, samples, lengths, layouts.
        // The slices taken at the end depend on it.
        for (int code = 0; code < 1000; ++code)
            input += QStringLiteral("code\t") + code3(code) + u'\n';
        for (const Sample &sample : samples)
            input += QStringLiteral("iban\t") + sample.iban + u'\n';
        for (const QString &country : countries)
            input += QStringLiteral("length\t") + country + u'\n';
        for (const ibanlayoutsamples::Sample &sample : ibanlayoutsamples::samples())
            layoutIbans << sample.valid << sample.broken;
        layoutIbans << QStringLiteral("NL6112340123456789");
        for (const QString &text : std::as_const(layoutIbans))
            input += QStringLiteral("foreign\t") + text + u'\n';

        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromUtf8(oracleScript)});
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        process.write(input.toUtf8());
        // The script reads its input to the end before it answers. Without closing the channel it
        // would wait until the time limit.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(120000));
        // Exit code 3 is the script's own sign that the import failed. It must be tested before
        // the general check below, which would report it as an error.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3)
            QSKIP("python3-stdnum absent (import stdnum failed)");
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());

        // Empty parts are kept on purpose, because an empty line is the answer for a country
        // without a known length.
        QStringList answers = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // The output ends with a line break, which leaves one empty part too many. Only that one
        // goes; the last real answer is a 1 or a 0 and cannot be empty.
        if (!answers.isEmpty() && answers.last().isEmpty())
            answers.removeLast();
        // One missing or extra line would shift all answers after it, so the total is checked
        // before slicing.
        QCOMPARE(answers.size(), 1000 + samples.size() + countries.size() + layoutIbans.size());
        stdnumCodeAnswers = answers.mid(0, 1000);
        stdnumIbanAnswers = answers.mid(1000, samples.size());
        stdnumLengthAnswers = answers.mid(1000 + samples.size(), countries.size());
        stdnumLayoutAnswers = answers.mid(1000 + samples.size() + countries.size());
    }

    // Goes through all thousand codes but compares only those the directory has a bank for.
    void everyMappedCodeHasTheSameBic()
    {
        int compared = 0;
        QStringList caughtUp;
        for (int code = 0; code < 1000; ++code) {
            const QString text = code3(code);
            const auto bank = BelgianBankDirectory::bankForCode(text);
            if (!bank)
                continue;
            ++compared;
            // An answer is a 1 or a 0, a tab and the BIC, which may be empty.
            const QStringList answer = stdnumCodeAnswers[code].split(u'\t');
            const bool known = answer[0] == u"1";
            const QString theirs = answer.value(1);
            // The script answers with an empty text for a bank without a BIC, so a placeholder
            // must become empty before the two are compared.
            const QString ours = isPlaceholderBic(bank->bic) ? QString() : bank->bic;
            if (const auto it = knownDifferences.constFind(text); it != knownDifferences.constEnd()) {
                // The library has to know the code as well. For a bank without a BIC, an empty
                // answer for an unknown code would otherwise look like agreement.
                if (known && theirs == ours)
                    caughtUp.append(text);
                else
                    QCOMPARE(theirs, *it);
                continue;
            }
            QVERIFY2(known, qPrintable(QStringLiteral("stdnum has no bank for ") + text));
            QVERIFY2(theirs == ours, qPrintable(text + QStringLiteral(": stdnum ") + theirs + QStringLiteral(", directory ") + bank->bic));
        }
        // Pins the number of mapped codes, so banks lost from the directory are noticed although
        // the loop passes over them. It has to change together with the directory.
        QCOMPARE(compared, 780);
        // Agreement on a listed difference is only reported, so a newer library does not break the
        // test; the code can then leave the table.
        if (!caughtUp.isEmpty())
            qInfo("stdnum now agrees for codes %s", qPrintable(caughtUp.join(u", ")));
    }

    void countryLengthsMatchTheRegistry()
    {
        int compared = 0;
        for (qsizetype i = 0; i < countries.size(); ++i) {
            if (stdnumLengthAnswers[i].isEmpty())
                continue; // stdnum 1.18 lacks MN, NI and SO
            ++compared;
            // The script adds the four leading characters to the lengths in the library's layout.
            // For Belgium four and twelve make 16.
            QCOMPARE(IBANValidator::expectedLength(countries[i]), std::optional(stdnumLengthAnswers[i].toInt()));
        }
        // Keeps the test from passing when the library's answers are nearly all empty.
        QVERIFY(compared >= 80);
    }

    // Length, layout and check digits (stdnum without its national checks): the IBANs of
    // twenty countries right, and each with its layout broken at one place.
    void countryLayoutsAgree()
    {
        QCOMPARE(stdnumLayoutAnswers.size(), layoutIbans.size());
        int refused = 0;
        for (qsizetype i = 0; i < layoutIbans.size(); ++i) {
            const bool ours = IBANValidator::isValid(layoutIbans[i]);
            const bool theirs = stdnumLayoutAnswers[i] == u"1";
            // Adds one for each IBAN that the validator refuses.
            refused += !ours;
            QVERIFY2(ours == theirs, qPrintable(layoutIbans[i] + (theirs ? QStringLiteral(" valid for stdnum") : QStringLiteral(" invalid for stdnum"))));
        }
        // One broken IBAN for each of the twenty countries and the extra Dutch one. Agreement
        // alone would also hold if both sides refused everything.
        QCOMPARE(refused, 21);
    }

    void belgianIbansAgree()
    {
        int compared = 0;
        int validCount = 0;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const Sample &sample = samples[i];
            const bool ourBank = BelgianBankDirectory::bankForCode(code3(sample.code)).has_value();
            // Reads the answer for the code that the sample was drawn with, not for the digits now
            // in its text.
            const bool theirBank = stdnumCodeAnswers[sample.code].startsWith(u'1');
            if (ourBank != theirBank)
                continue; // the bank lists differ for this code (checked above)
            ++compared;
            // stdnum also requires a known bank code.
            const bool ours = IBANValidator::isValid(sample.iban) && BelgianBankDirectory::bankFromIBAN(sample.iban);
            const bool theirs = stdnumIbanAnswers[i] == u"1";
            validCount += ours;
            QVERIFY2(ours == theirs, qPrintable(sample.iban + (theirs ? QStringLiteral(" valid for stdnum") : QStringLiteral(" invalid for stdnum"))));
        }
        // At most fifty of the 450 samples may drop out because the bank lists differ.
        QVERIFY(compared >= 400);
        // Three of the nine forms are valid, so 150 samples before those without a known bank are
        // taken off. The floor makes sure that acceptance is tested as well as refusal.
        QVERIFY(validCount >= 100);
    }
};

QTEST_GUILESS_MAIN(TestIBANStdnumCrossCheck)
#include "tst_IBANValidatorCrossCheck.moc"
