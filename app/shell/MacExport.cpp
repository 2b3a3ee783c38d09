#include "shell/MacExport.h"

#include "core/OwnerOnlyFile.h"
#include "scope/MacScope.h"

#include <QDir>
#include <QFileDialog>
#include <QTimeZone>

namespace {

std::shared_ptr<ExportRendering> &registeredRenderer()
{
    static std::shared_ptr<ExportRendering> renderer;
    return renderer;
}

MacExport::Chooser &currentChooser()
{
    static MacExport::Chooser chooser;
    return chooser;
}

QString askForPath(QWidget *parent, const QString &proposedName, MacExportKind kind)
{
    const QString filter = kind == MacExportKind::csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("PDF (*.pdf)");
    return QFileDialog::getSaveFileName(parent, QString(), QDir::home().filePath(proposedName), filter);
}

} // namespace

QString rawValue(MacExportKind kind)
{
    return kind == MacExportKind::csv ? QStringLiteral("csv") : QStringLiteral("pdf");
}

std::optional<MacExport::Request> MacExport::parseRequest(const QVariant &object)
{
    if (object.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString text = object.toString();
    return Request{text.startsWith(QLatin1String("csv")) ? MacExportKind::csv : MacExportKind::pdf,
                   text.endsWith(QLatin1String("-month"))};
}

QString MacExport::defaultFilename(const QString &label, const QDateTime &now)
{
    QStringList words;
    QString word;
    for (const char32_t codePoint : label.toUcs4()) {
        if (QChar::isLetter(codePoint) || QChar::isDigit(codePoint)) {
            word += QString::fromUcs4(&codePoint, 1);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    const QString date = now.toLocalTime().date().toString(Qt::ISODate);
    if (words.isEmpty())
        return QStringLiteral("Tillwise-") + date;
    return QStringLiteral("Tillwise-") + words.join(QLatin1Char('-')) + QLatin1Char('-') + date;
}

QString MacExport::label(const std::optional<QString> &entityName, const std::optional<QString> &monthLabel)
{
    QStringList words;
    if (entityName)
        words.append(*entityName);
    if (monthLabel)
        words.append(*monthLabel);
    return words.join(QLatin1Char(' '));
}

QList<Transaction> MacExport::rows(const QList<Transaction> &entityTransactions, const MacScope &scope, bool wholeMonth)
{
    if (!wholeMonth)
        return entityTransactions;
    const QTimeZone calendar = QTimeZone::systemTimeZone();
    return scope.transactionScope().clearingFilters().filter(entityTransactions, calendar, {});
}

QString MacExport::withSuffix(const QString &path, MacExportKind kind)
{
    const QString suffix = QLatin1Char('.') + rawValue(kind);
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

std::optional<QString> MacExport::write(const QString &path, const QByteArray &data)
{
    return OwnerOnlyFile::write(path, data);
}

ExportRendering *MacExport::renderer()
{
    return registeredRenderer().get();
}

void MacExport::setRenderer(std::shared_ptr<ExportRendering> renderer)
{
    registeredRenderer() = std::move(renderer);
}

const MacExport::Chooser &MacExport::chooser()
{
    static const Chooser fallback = askForPath;
    return currentChooser() ? currentChooser() : fallback;
}

void MacExport::setChooser(Chooser chooser)
{
    currentChooser() = std::move(chooser);
}
