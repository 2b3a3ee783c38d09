#pragma once

#include "model/Transaction.h"
#include "model/TransactionScope.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class MacScope;
class QMessageBox;
class QWidget;
class TransactionStore;

enum class MacExportKind { csv, pdf };

QString rawValue(MacExportKind kind);

// Writes the export documents; the program's renderers are registered once they exist.
// Called in the thread pool, one export at a time.
class ExportRendering
{
public:
    virtual ~ExportRendering() = default;
    // Semicolon-separated text as UTF-8; an account column only when `accountNames` is not empty.
    virtual QByteArray csv(const QList<Transaction> &transactions, const QHash<QUuid, QString> &accountNames) = 0;
    // An A4 report.
    virtual QByteArray pdf(const QList<Transaction> &transactions, const QDateTime &generatedOn) = 0;
};

// An export of the window: what the command asked for, the file name it proposes, the
// rows it holds, and the writing of the file. GUI thread, except where said.
class MacExport
{
public:
    struct Request
    {
        MacExportKind kind = MacExportKind::csv;
        bool wholeMonth = true;
        bool operator==(const Request &) const = default;
    };

    // The command's object: a text that ends in "-month" covers the month, anything else
    // everything; "csv…" is a CSV, anything else a PDF. None when the object is no text.
    static std::optional<Request> parseRequest(const QVariant &object);

    // "Tillwise-" + the label's runs of letters and digits joined by "-" + "-" + the
    // local date of `now` ("Tillwise-Household-March-2025-2025-04-02").
    static QString defaultFilename(const QString &label, const QDateTime &now);
    // The entity's name and, for a month export, the month label, joined by a space.
    static QString label(const std::optional<QString> &entityName, const std::optional<QString> &monthLabel);
    // The rows: everything, or the scope's month (and account) with no other filter; a
    // search shown in the window never narrows an export.
    static QList<Transaction> rows(const QList<Transaction> &entityTransactions, const MacScope &scope, bool wholeMonth);
    // The same with the scope's filter value; any thread.
    static QList<Transaction> rows(const QList<Transaction> &entityTransactions, const TransactionScope &scope,
                                   bool wholeMonth);
    // The path with the kind's suffix (".csv", ".pdf") added unless it has it (any case).
    static QString withSuffix(const QString &path, MacExportKind kind);

    // Writes the whole file or nothing: none on success, else why (a full disk in the
    // user's language, failureText).
    static std::optional<QString> write(const QString &path, const QByteArray &data);

    // The short notice that the file at `path` is written: its name, its folder and a
    // button that opens the folder (through AppLinks). Window-modal, deletes itself.
    static QMessageBox *showDone(QWidget *anchor, const QString &path);

    // What one export needs, copied on the GUI thread once the file is chosen.
    struct Job
    {
        Request request;
        QList<Transaction> entityTransactions;
        TransactionScope scope;  // the window's, for the month and account
        QHash<QUuid, QString> accountNames;
        QDateTime generatedOn;
        QString path;  // with its suffix
        std::shared_ptr<ExportRendering> renderer;
    };
    // The job of the request into `path` (its suffix added) from the store's ledger of the
    // scope's entity, which the store should have read already: a read happens here
    // otherwise.
    static Job job(TransactionStore &store, const MacScope &scope, const Request &request, const QString &path,
                   std::shared_ptr<ExportRendering> renderer);
    // Picks the rows, renders and writes the file in the thread pool: none on success,
    // else the system's reason.
    static QFuture<std::optional<QString>> writeInPool(Job job);

    // None until the program's renderers exist: the window then shows a placeholder.
    static std::shared_ptr<ExportRendering> renderer();
    static void setRenderer(std::shared_ptr<ExportRendering> renderer);

    // Asks where to save; empty when the user cancels. Tests replace it.
    using Chooser = std::function<QString(QWidget *parent, const QString &proposedName, MacExportKind kind)>;
    static const Chooser &chooser();
    static void setChooser(Chooser chooser);

    MacExport() = delete;
};
