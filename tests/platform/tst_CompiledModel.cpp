/*
 * Writes small linear models to disk and checks that a good one predicts softmax(W·x + b), while a
 * damaged or unfitting one is refused with an error that names the reason. initTestCase() runs
 * first and writes one good model folder into the shared temporary folder; the other tests read it
 * but leave it unchanged. Bad models are made by altering one part of a valid description and
 * weights pair at a time. The last test packs the good folder into a single file, compiles it back
 * and compares the weight bytes.
 */
#include "platform/CompiledModel.h"
#include "platform/ModelCompiler.h"

#include "../support/ModelTesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Four inputs and three outputs call for 4 * 3 = 12 weights and 3 biases, the sizes the tests
// below pass along with this description. Changing a dimension here means changing those lists and
// the expectation of 4 and 3 as well.
CompiledModel::Description smallDescription()
{
    CompiledModel::Description d;
    d.embedding = u"test.embedding"_qs;
    d.inputName = u"embeddings"_qs;
    d.inputDimension = 4;
    d.outputName = u"probabilities"_qs;
    d.outputCount = 3;
    return d;
}

// Shifts the lowest byte out first, so the result is little-endian on any host: 1.0f has the bits
// 0x3F800000 and becomes 00 00 80 3F.
QByteArray floatBytes(float value)
{
    QByteArray bytes(4, '\0');
    std::uint32_t bits;
    // Copying the bits keeps NaN and infinity exact; a numeric cast to an integer would be
    // undefined for them.
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(bits >> (8 * i) & 0xff);
    return bytes;
}

} // namespace

// Our model format: what opens, what is refused, and softmax(W·x + b).
class TestCompiledModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase(); the folder goes away with m_dir when the test object is
    // destroyed.
    QString m_good;

private Q_SLOTS:
    void initTestCase()
    {
        m_good = m_dir.filePath(u"good.mlmodelc"_qs);
        // W = rows (1,0,0,0), (0,1,0,0), (0,0,0,0); b = (0, 0, 1).
        const std::vector<float> w{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        // If this check fails, Qt Test runs none of the test functions, so they can rely on the
        // folder being there.
        QVERIFY(CompiledModel::write(m_good, smallDescription(), w, {0, 0, 1}).ok());
    }

    // For x = (2, 0, 0, 0) the scores W·x + b are (2, 0, 1), so the expected shares are e²/s, 1/s
    // and e/s with s = e² + 1 + e, about 0.665, 0.090 and 0.245.
    void predictsSoftmax()
    {
        const auto model = CompiledModel::open(m_good);
        // The condition keeps error() from being asked of a result that holds a model, as the
        // message may be evaluated even when the check passes.
        QVERIFY2(model, qPrintable(model ? QString() : model.error().description));
        const auto p = model.value()->predict({2, 0, 0, 0});
        QVERIFY(p);
        const double e2 = std::exp(2.0), e1 = std::exp(1.0);
        const double sum = e2 + 1 + e1;
        QVERIFY(std::abs((*p)[0] - e2 / sum) < 1e-6);
        QVERIFY(std::abs((*p)[1] - 1 / sum) < 1e-6);
        QVERIFY(std::abs((*p)[2] - e1 / sum) < 1e-6);
        // Three values for four inputs, or a NaN among four, must give no prediction rather than a
        // meaningless one.
        QVERIFY(!model.value()->predict({1, 2, 3}));
        QVERIFY(!model.value()->predict({std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}));
        // Huge scores do not overflow into NaN.
        const auto big = model.value()->predict({1e30f, 0, 0, 0});
        // exp(1e30) is infinite even as a double, so plain exponentials would divide infinity by
        // infinity.
        QVERIFY(big && std::isfinite((*big)[0]) && std::abs((*big)[0] - 1.0f) < 1e-6);
    }

    // Each row breaks one thing in an otherwise valid pair; "why" is a word the error must
    // contain.
    void refusesBadModels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("weights");
        QTest::addColumn<QString>("why");
        const CompiledModel::Description d = smallDescription();
        const QByteArray json = CompiledModel::descriptionJson(d);
        const QByteArray weights = CompiledModel::weightBytes(std::vector<float>(12, 0.5f), {0, 0, 0});
        CompiledModel::Description wrongShape = d;
        // Five inputs would need 5 * 3 = 15 weights, but the bytes hold 12.
        wrongShape.inputDimension = 5;
        QByteArray nanWeights = weights;
        // Overwriting four bytes in place keeps the length right, so the refusal has to come from
        // the value itself.
        nanWeights.replace(8, 4, floatBytes(std::numeric_limits<float>::quiet_NaN()));
        QByteArray infBias = weights;
        infBias.replace(weights.size() - 4, 4, floatBytes(std::numeric_limits<float>::infinity()));
        QJsonObject root = QJsonDocument::fromJson(json).object();
        QJsonObject input = root.value(u"input"_qs).toObject();
        // Nested JSON objects are copies, so the changed input has to be inserted into root again
        // to take effect.
        input.insert(u"shape"_qs, QJsonArray{2, 4});
        root.insert(u"input"_qs, input);
        const QByteArray batchOfTwo = QJsonDocument(root).toJson();
        QTest::newRow("shape does not fit the weights") << CompiledModel::descriptionJson(wrongShape) << weights << "bytes";
        QTest::newRow("NaN weight") << json << nanWeights << "finite";
        QTest::newRow("infinite bias") << json << infBias << "finite";
        QTest::newRow("truncated weights") << json << weights.left(weights.size() - 1) << "bytes";
        QTest::newRow("no weights") << json << QByteArray() << "bytes";
        QTest::newRow("not JSON") << QByteArray("{\"format\":") << weights << "JSON";
        QTest::newRow("unknown format") << QByteArray(json).replace("softmax", "other") << weights << "format";
        QTest::newRow("float64") << QByteArray(json).replace("float32", "float64") << weights << "float32";
        QTest::newRow("batch of two") << batchOfTwo << weights << "shape";
        // Trailing blanks are legal JSON, so the length is the only thing wrong here.
        QTest::newRow("oversized description") << json + QByteArray(CompiledModel::maximumDescriptionBytes, ' ') << weights << "larger";
    }
    void refusesBadModels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, weights);
        QFETCH(QString, why);
        // The row name becomes the folder name, which gives each row its own folder; names must
        // stay unique and valid in a path.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".mlmodelc"_qs);
        QVERIFY(writeFile(folder + u"/model.json"_qs, json));
        QVERIFY(writeFile(folder + u"/weights.bin"_qs, weights));
        const auto model = CompiledModel::open(folder);
        QVERIFY(!model);
        // Matching the reason catches a model that is refused, but for another fault than the row
        // intends.
        QVERIFY2(model.error().description.contains(why), qPrintable(model.error().description));
    }

    void refusesWhatTheCallerCannotUse()
    {
        CompiledModel::Expectation expected{u"test.embedding"_qs, u"embeddings"_qs, 4, u"probabilities"_qs, 3};
        QVERIFY(CompiledModel::open(m_good, expected));
        CompiledModel::Expectation foreign = expected;
        foreign.embedding = u"another.embedding"_qs;
        const auto refused = CompiledModel::open(m_good, foreign);
        QVERIFY(!refused);
        QVERIFY(refused.error().description.contains(u"embedding"));
        CompiledModel::Expectation wider = expected;
        // The model has 3 outputs, so a caller that counts on 34 must not get it.
        wider.outputCount = 34;
        QVERIFY(!CompiledModel::open(m_good, wider));
        QVERIFY(!CompiledModel::open(m_dir.filePath(u"missing.mlmodelc"_qs)));
        // An oversize weights file is refused before it is read.
        const QString huge = m_dir.filePath(u"huge.mlmodelc"_qs);
        CompiledModel::Description d = smallDescription();
        d.inputDimension = 60000;
        d.outputCount = 100;
        QVERIFY(writeFile(huge + u"/model.json"_qs, CompiledModel::descriptionJson(d)));
        // Only 16 bytes are on disk; the size that is too large is the one the description
        // implies, 60000 * 100 weights of 4 bytes, or 24,000,000 bytes before the biases.
        QVERIFY(writeFile(huge + u"/weights.bin"_qs, QByteArray(16, '\0')));
        const auto oversize = CompiledModel::open(huge);
        QVERIFY(!oversize);
        QVERIFY(oversize.error().description.contains(u"larger"));
    }

    void packageCompilesToTheSameModel()
    {
        const QString package = m_dir.filePath(u"good.mlpackage"_qs);
        QVERIFY(ModelCompiler::pack(m_good, package).ok());
        QTemporaryDir target;
        const auto compiled = ModelCompiler::compile(package, target.path(), u"Good"_qs);
        QVERIFY(compiled);
        QCOMPARE(compiled.value(), target.filePath(u"Good.mlmodelc"_qs));
        QCOMPARE(readFile(compiled.value() + u"/weights.bin"_qs), readFile(m_good + u"/weights.bin"_qs));

        // A damaged package leaves nothing behind.
        QByteArray bytes = readFile(package);
        // Cuts three bytes off the same package that compiled above, so this has to come after
        // that check.
        QVERIFY(writeFile(package, bytes.left(bytes.size() - 3)));
        // A fresh folder, since target already holds the compiled model and could not show that
        // nothing was left.
        QTemporaryDir other;
        QVERIFY(!ModelCompiler::compile(package, other.path(), u"Good"_qs));
        QVERIFY(QDir(other.path()).isEmpty());
        QVERIFY(!ModelCompiler::compile(m_dir.filePath(u"none.mlpackage"_qs), other.path()));
    }
};

QTEST_GUILESS_MAIN(TestCompiledModel)
#include "tst_CompiledModel.moc"
