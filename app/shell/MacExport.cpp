/*
 * Carries an export from the command to the file. The request and the label give the proposed
 * name, job() gathers the data on the GUI thread, and writeInPool() filters, renders and writes it
 * on a worker without going back to the store or the window's scope. The renderer and the file
 * chooser are process-wide slots that can be replaced, and the renderer must be registered before
 * a job is run.
 */
#include "shell/MacExport.h"

#include "core/Clock.h"
#include "core/OwnerOnlyFile.h"
#include "core/DisplaySafeText.h"
#include "localization/FileFailureText.h"
#include "localization/L10n.h"
#include "shell/AppLinks.h"
#include "scope/MacScope.h"
#include "stores/BankAccountStore.h"
#include "stores/TransactionStore.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Returned by reference so that the setter can assign into the one shared slot. It is created
// empty on first use.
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
    // The type itself is tested, not whether it converts: a number is refused although QVariant
    // could turn it into text.
    if (object.metaType().id() != QMetaType::QString)
        return std::nullopt;
    // Start and end are judged separately: "csv-month" gives a CSV of the month, "pdf" a PDF of
    // everything.
    const QString text = object.toString();
    return Request{text.startsWith(QLatin1String("csv")) ? MacExportKind::csv : MacExportKind::pdf,
                   text.endsWith(QLatin1String("-month"))};
}

QString MacExport::defaultFilename(const QString &label, const QDateTime &now)
{
    QStringList words;
    QString word;
    // Goes by whole code points, as a letter outside the basic plane would otherwise be split into
    // two surrogates and lost. "Food & Drink" yields "Food" and "Drink"; the run of separators
    // between them adds no empty word.
    for (const char32_t codePoint : label.toUcs4()) {
        if (QChar::isLetter(codePoint) || QChar::isDigit(codePoint)) {
            word += QString::fromUcs4(&codePoint, 1);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // A word that reaches the end of the label has met no separator to close it.
    if (!word.isEmpty())
        words.append(word);
    const QString date = now.toLocalTime().date().toString(Qt::ISODate);
    // A label that is empty or all punctuation leaves just the date, without a doubled hyphen.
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
    return rows(entityTransactions, scope.transactionScope(), wholeMonth);
}

QList<Transaction> MacExport::rows(const QList<Transaction> &entityTransactions, const TransactionScope &scope,
                                   bool wholeMonth)
{
    // An export of everything passes over the whole scope, so a chosen account doesn't narrow it
    // either.
    if (!wholeMonth)
        return entityTransactions;
    const QTimeZone calendar = QTimeZone::systemTimeZone();
    return scope.clearingFilters().filter(entityTransactions, calendar, {});
}

QString MacExport::withSuffix(const QString &path, MacExportKind kind)
{
    // For a CSV, "a.CSV" stays as it is, while "a.pdf" becomes "a.pdf.csv".
    const QString suffix = QLatin1Char('.') + rawValue(kind);
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

std::optional<QString> MacExport::write(const QString &path, const QByteArray &data)
{
    return failureText(OwnerOnlyFile::save(path, data), path);
}

MacExport::Job MacExport::job(TransactionStore &store, const MacScope &scope, const Request &request,
                              const QString &path, std::shared_ptr<ExportRendering> renderer)
{
    Job job;
    job.request = request;
    job.entityTransactions = store.transactions(scope.entityId());
    job.scope = scope.transactionScope();
    job.generatedOn = Clock::now();
    job.path = withSuffix(path, request.kind);
    job.renderer = std::move(renderer);
    // The PDF renderer takes no account names, so they are gathered for a CSV only.
    if (request.kind == MacExportKind::csv) {
        for (const BankAccount &account : store.bankAccountStore().allAccounts())
            job.accountNames.insert(account.id(), account.name());
    }
    return job;
}

QFuture<std::optional<QString>> MacExport::writeInPool(Job job)
{
    // The lambda owns the job, and its shared pointer keeps the renderer alive even if
    // setRenderer() swaps it meanwhile. The renderer must not be null.
    return QtConcurrent::run([job = std::move(job)]() -> std::optional<QString> {
        const QList<Transaction> picked = rows(job.entityTransactions, job.scope, job.request.wholeMonth);
        const QByteArray data = job.request.kind == MacExportKind::csv ? job.renderer->csv(picked, job.accountNames)
                                                                       : job.renderer->pdf(picked, job.generatedOn);
        return write(job.path, data);
    });
}

std::shared_ptr<ExportRendering> MacExport::renderer()
{
    return registeredRenderer();
}

void MacExport::setRenderer(std::shared_ptr<ExportRendering> renderer)
{
    registeredRenderer() = std::move(renderer);
}

const MacExport::Chooser &MacExport::chooser()
{
    static const Chooser fallback = askForPath;
    // An empty slot means the system dialog, so setting an empty chooser brings that dialog back.
    return currentChooser() ? currentChooser() : fallback;
}

void MacExport::setChooser(Chooser chooser)
{
    currentChooser() = std::move(chooser);
}

QMessageBox *MacExport::showDone(QWidget *anchor, const QString &path)
{
    const QFileInfo file(path);
    // The box frees itself on closing, so callers mustn't keep the returned pointer beyond that.
    // open() returns at once, without waiting for the user.
    auto *box = new QMessageBox(anchor ? anchor->window() : nullptr);
    box->setObjectName(QStringLiteral("exportDone"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The file name is the user's and may look like markup; it has to be shown letter by letter.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Information);
    box->setText(L10n::mac_export_done(displaySafe(file.fileName())));
    box->setInformativeText(displaySafe(QDir::toNativeSeparators(file.absolutePath())));
    QPushButton *folder = box->addButton(L10n::mac_export_open_folder(), QMessageBox::ActionRole);
    folder->setObjectName(QStringLiteral("openFolder"));
    QPushButton *ok = box->addButton(L10n::ok(), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("exportDoneOk"));
    box->setDefaultButton(ok);
    // Neither button's role lets Qt find an escape button by itself, and without one the Escape
    // key would do nothing.
    box->setEscapeButton(ok);
    const QUrl url = QUrl::fromLocalFile(file.absolutePath());
    QObject::connect(folder, &QPushButton::clicked, box, [url] { AppLinks::open(url); });
    box->open();
    return box;
}
