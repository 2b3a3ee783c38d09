#include "platform/HashedSentenceEmbedding.h"

#include <QTest>

#include <cmath>

// The sentence embedding gives the same bits for a text everywhere, folds what a bank
// writes differently and never gives NaN.
class TestHashedSentenceEmbedding : public QObject
{
    Q_OBJECT

    const HashedSentenceEmbedding embedding;

private Q_SLOTS:
    void hashIsFnv1a64()
    {
        // Over the UTF-16 code units written little-endian: "a" is the bytes 61 00.
        QCOMPARE(HashedSentenceEmbedding::fnv1a64(u""), 14695981039346656037ull);
        QCOMPARE(HashedSentenceEmbedding::fnv1a64(u"a"), 620337896427418084ull);
    }

    void goldenValues()
    {
        const auto v = embedding.vector(u"Betaling Bancontact DELHAIZE GENT 12/03"_qs);
        QVERIFY(v);
        QCOMPARE(int(v->size()), 512);
        int nonZero = 0;
        for (double x : *v)
            nonZero += x != 0;
        QCOMPARE(nonZero, 74);
        QCOMPARE((*v)[7], -0.099467807772640554);
        QCOMPARE((*v)[18], 0.15765274534857562);
        QCOMPARE((*v)[210], -0.15765274534857562);
        QCOMPARE((*v)[226], 0.23095709740414966);
        QCOMPARE((*v)[0], 0.0);
    }

    // A wider form folds the same features into more slots: the identifier says how many,
    // and a feature lands on the slot of its hash's low bits there too.
    void widerForm()
    {
        const HashedSentenceEmbedding wide(8192);
        QCOMPARE(wide.dimension(), 8192);
        QCOMPARE(wide.identifier(), u"tillwise.hashed-ngrams.8192.v1"_qs);
        QCOMPARE(embedding.identifier(), u"tillwise.hashed-ngrams.512.v1"_qs);
        const auto narrow = embedding.vector(u"Betaling Bancontact DELHAIZE GENT 12/03"_qs);
        const auto v = wide.vector(u"Betaling Bancontact DELHAIZE GENT 12/03"_qs);
        QVERIFY(v && narrow);
        QCOMPARE(int(v->size()), 8192);
        int nonZero = 0;
        double squares = 0;
        for (double x : *v) {
            nonZero += x != 0;
            squares += x * x;
        }
        QVERIFY(std::abs(squares - 1.0) < 1e-9);
        // Fewer features share a slot than among 512 (74 filled there).
        QVERIFY(nonZero > 74);
        // Folding the wide slots modulo 512 gives the narrow form's signs back where one feature holds a slot.
        const auto single = HashedSentenceEmbedding(8192).vector(u"x"_qs);
        const auto singleNarrow = embedding.vector(u"x"_qs);
        QVERIFY(single && singleNarrow);
        for (int i = 0; i < 8192; ++i) {
            if ((*single)[size_t(i)] != 0)
                QCOMPARE((*singleNarrow)[size_t(i % 512)] > 0, (*single)[size_t(i)] > 0);
        }
    }

    void unitLengthAndFinite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << "Colruyt Laagste Prijzen";
        QTest::newRow("one letter") << "x";
        QTest::newRow("digits only") << "12345";
        QTest::newRow("long") << QString(u"abc "_qs).repeated(2000);
        QTest::newRow("non-latin") << QString::fromUtf8("Ελληνικά кириллица 漢字");
    }
    void unitLengthAndFinite()
    {
        QFETCH(QString, text);
        const auto v = embedding.vector(text);
        QVERIFY(v);
        double squares = 0;
        for (double x : *v) {
            QVERIFY(std::isfinite(x));
            squares += x * x;
        }
        QVERIFY(std::abs(squares - 1.0) < 1e-9);
    }

    void nothingToEmbed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   \t\n";
        QTest::newRow("punctuation") << "+++ / *** ---";
    }
    void nothingToEmbed()
    {
        QFETCH(QString, text);
        QVERIFY(!embedding.vector(text));
    }

    void foldsCaseDiacriticsAndNumbers()
    {
        QCOMPARE(embedding.vector(u"CAFÉ Liège"_qs), embedding.vector(u"cafe liege"_qs));
        // Every run of digits reads as one: dates and card numbers do not tell lines apart.
        QCOMPARE(embedding.vector(u"Shell 0123 12/03"_qs), embedding.vector(u"shell 9 1/1"_qs));
        QVERIFY(embedding.vector(u"shell"_qs) != embedding.vector(u"shelter"_qs));
        QCOMPARE(HashedSentenceEmbedding::words(u"Über-Straße 12b"_qs), (QList<QString>{u"uber"_qs, u"strasse"_qs, u"0b"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestHashedSentenceEmbedding)
#include "tst_HashedSentenceEmbedding.moc"
