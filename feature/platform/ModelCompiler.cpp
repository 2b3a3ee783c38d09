/*
 * Converts between a model folder and a single package file. pack() writes the magic line and then
 * each part behind its four-byte length; compile() reads the same layout back, writes the parts
 * into a folder and lets CompiledModel::open() judge the result. The package is checked completely
 * before the target folder is touched, and later failures remove that folder again.
 */
#include "platform/ModelCompiler.h"

#include "core/CappedRead.h"

#include "platform/CompiledModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray magic = QByteArrayLiteral("TILLWISE-MODEL-PACKAGE 1\n");

// Lowest byte first, whatever the machine's own order: a length of 258 (0x0102) is stored as 02 01
// 00 00.
void appendLength(QByteArray &out, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(length >> (8 * i) & 0xff));
}

// The caller makes sure that four bytes remain from `at` on.
quint32 readLength(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    // The cast to quint8 keeps a byte such as 0xff from being sign-extended, which would set all
    // the higher bits of the value.
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

PlatformError damaged()
{
    return PlatformError{QStringLiteral("Model package cannot be compiled: it is damaged")};
}

} // namespace

PlatformResult<QString> ModelCompiler::compile(const QString &packageFile, const QString &targetDirectory,
                                               const QString &name)
{
    const QFileInfo info(packageFile);
    if (!info.isFile())
        return PlatformError{QStringLiteral("Model package not found: ") + packageFile};
    if (info.size() > maximumPackageBytes)
        return PlatformError{QStringLiteral("Model package is larger than allowed")};
    QFile file(packageFile);
    if (!file.open(QIODevice::ReadOnly))
        return PlatformError{QStringLiteral("Model package cannot be read: ") + file.errorString()};
    // A failed capped read becomes an empty array, which lacks the magic line and so ends as
    // damaged.
    const QByteArray bytes = readCapped(file, maximumPackageBytes).value_or(QByteArray());
    if (!bytes.startsWith(magic))
        return damaged();

    qsizetype at = magic.size();
    QByteArray parts[2];
    for (QByteArray &part : parts) {
        if (bytes.size() - at < 4)
            return damaged();
        const quint32 length = readLength(bytes, at);
        at += 4;
        // Compared with what is left instead of adding to `at`: with 10 bytes left, a length of 11
        // is refused and 10 is taken. A length of 0 gives an empty part.
        if (qint64(length) > bytes.size() - at)
            return damaged();
        part = bytes.mid(at, length);
        at += length;
    }
    // Bytes behind the second part make the package damaged too.
    if (at != bytes.size())
        return damaged();

    const QString folder = QDir(targetDirectory).filePath(name + QStringLiteral(".mlmodelc"));
    // An earlier folder of this name goes first, so no old file mixes with the new ones; it is not
    // restored if a later step fails.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return PlatformError{QStringLiteral("Model package cannot be compiled: cannot create ") + folder};
    const auto writePart = [&](const QString &fileName, const QByteArray &content) {
        QSaveFile out(QDir(folder).filePath(fileName));
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.commit();
    };
    if (!writePart(QStringLiteral("model.json"), parts[0]) || !writePart(QStringLiteral("weights.bin"), parts[1])) {
        QDir(folder).removeRecursively();
        return PlatformError{QStringLiteral("Model package cannot be compiled: cannot write ") + folder};
    }
    const auto opened = CompiledModel::open(folder);
    if (!opened) {
        QDir(folder).removeRecursively();
        return opened.error();
    }
    return folder;
}

PlatformResult<void> ModelCompiler::pack(const QString &modelFolder, const QString &packageFile)
{
    const QDir dir(modelFolder);
    QByteArray out = magic;
    // This order is the format: compile() tells the parts apart by position alone, as no file
    // names are stored.
    for (const QString &fileName : {QStringLiteral("model.json"), QStringLiteral("weights.bin")}) {
        QFile part(dir.filePath(fileName));
        if (!part.open(QIODevice::ReadOnly))
            return PlatformError{QStringLiteral("cannot read ") + part.fileName()};
        const QByteArray content = part.readAll();
        appendLength(out, quint32(content.size()));
        out.append(content);
    }
    QSaveFile file(packageFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return PlatformError{QStringLiteral("cannot write ") + packageFile};
    return {};
}
