#pragma once

#include "shell/MacSettingsDialog.h"
#include "shell/ShellServices.h"
#include "stores/TransactionStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class MacMainWindow;
class MacSettingsDialog;
class ModelContainer;
class SettingsStore;

// The program: wires crash reporting and analytics by the user's consent, opens the one
// ledger container of the process (the screenshot demonstration's in memory, else the
// store on disk), and opens main windows and the one settings window. GUI thread.
class TillwiseApp : public QObject
{
    Q_OBJECT

public:
    TillwiseApp(SettingsStore &settings, const QStringList &arguments, ShellServices services = {},
                QObject *parent = nullptr);
    ~TillwiseApp() override;

    // None when the container could not be made; containerError() then says why.
    std::shared_ptr<ModelContainer> container() const { return m_container; }
    QString containerError() const { return m_containerError; }
    SettingsStore &settings() const { return m_settings; }
    const QStringList &arguments() const { return m_arguments; }
    ShellServices &services() { return m_services; }
    // The ledger read in the pool since the container opened, for the first window's
    // store (none after the first call, or without a container).
    std::shared_ptr<TransactionStore::ReadAhead> takeLedgerReadAhead() { return std::move(m_ledgerReadAhead); }

    MacMainWindow *openWindow();
    void showSettings();
    MacSettingsDialog *settingsDialog() const { return m_settingsDialog.data(); }
    void quit();

private:
    SettingsStore &m_settings;
    QStringList m_arguments;
    ShellServices m_services;
    std::shared_ptr<ModelContainer> m_container;
    QString m_containerError;
    // After the container: dropping it waits for its read over the container.
    std::shared_ptr<TransactionStore::ReadAhead> m_ledgerReadAhead;
    QPointer<MacSettingsDialog> m_settingsDialog;
};
