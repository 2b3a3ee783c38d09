#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// The window's commands, posted by the menus and by sections and acted on by one root
// view: the process-wide object with one signal per command. Every post names the window
// it is for (a null window means the main window that was active last), and only that
// window's root view acts on it. GUI thread.
class CommandCenter : public QObject
{
    Q_OBJECT

public:
    static CommandCenter &instance();

    // The export kinds posted: format and extent.
    static constexpr const char *csvMonth = "csv-month";
    static constexpr const char *csvAll = "csv-all";
    static constexpr const char *pdfMonth = "pdf-month";
    static constexpr const char *pdfAll = "pdf-all";

    void requestQuickEntry(QWidget *window = nullptr);
    void requestImport(QWidget *window = nullptr);
    // `kind` should be one of the four texts above; anything else is the observer's to judge.
    void requestExport(QWidget *window, const QVariant &kind);
    void requestErase(QWidget *window = nullptr);
    // `step` should be an integer (-1 or +1).
    void stepMonth(QWidget *window, const QVariant &step);
    // Back to the current month.
    void showCurrentMonth(QWidget *window);
    // `section` should be the raw-value text of a section.
    void requestSection(QWidget *window, const QVariant &section);

    // Whether the window's export is under way: its export commands wait meanwhile. The
    // root view that runs it sets it.
    bool isExporting(QWidget *window) const;
    void setExporting(QWidget *window, bool exporting);

    // The main window a post without window goes to; main windows report their activation.
    QWidget *lastActiveWindow() const { return m_lastActive.data(); }
    void setLastActiveWindow(QWidget *window);

Q_SIGNALS:
    // `window` is the top-level window the command is for, or null when there is none.
    void quickEntryRequested(QWidget *window);
    void importRequested(QWidget *window);
    void exportRequested(QWidget *window, const QVariant &kind);
    void eraseRequested(QWidget *window);
    void stepMonthRequested(QWidget *window, const QVariant &step);
    void currentMonthRequested(QWidget *window);
    void sectionRequested(QWidget *window, const QVariant &section);
    void exportingChanged(QWidget *window, bool exporting);
    // A window's store saved or reloaded the ledger of `container`; the other windows over
    // that ledger reload theirs.
    void ledgerChanged(const void *container, QObject *origin);

private:
    CommandCenter() = default;
    QWidget *target(QWidget *window) const;
    void assertThread() const;

    QPointer<QWidget> m_lastActive;
    QList<QPointer<QWidget>> m_exporting;
};
