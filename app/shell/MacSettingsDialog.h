#pragma once

#include "model/TransactionCategory.h"

#include <QDialog>

class CloudSettingsService;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class SettingsStore;
class SpendingAlertSettingsSource;
struct ShellServices;

// The settings window, 620×460: data sync, spending alerts, account, privacy, about.
// Every control writes when its value changes; opening the window writes nothing. The
// alert settings are the default entity's. GUI thread.
class MacSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    MacSettingsDialog(SettingsStore &settings, ShellServices &services, QWidget *parent = nullptr);
    ~MacSettingsDialog() override;

    static constexpr const char *settingsSyncKey = "icloud.settingsSyncEnabled";

    QTabWidget *tabs() const { return m_tabs; }
    // The sync status as shown: "unavailable" (no cloud mirror here), "off", "on" or "failed".
    QString syncState() const { return m_syncState; }
    // The categories the threshold list shows for the search text.
    QList<TransactionCategory> filteredCategories() const;
    QString modelVersionText() const;
    void refreshAlerts();
    // Reads the alert settings again after the settings sync changed them, then shows them.
    void followPulledAlerts();

private:
    QWidget *buildSyncTab();
    QWidget *buildAlertsTab();
    QWidget *buildAccountTab();
    QWidget *buildPrivacyTab();
    QWidget *buildAboutTab();
    void refreshSyncStatus();
    // Every control as the settings hold it (after a write that did not reach the file).
    void showStored();
    void refreshAccount();
    void setEnabledForShown(bool enabled);

    SettingsStore &m_settings;
    ShellServices &m_services;
    // The alert settings mirrored through the cloud key-value store while the switch is
    // on: the program's one sync (ShellServices), which outlives the window.
    CloudSettingsService *m_cloudSettings = nullptr;
    QTabWidget *m_tabs;
    QString m_syncState;
    QLabel *m_syncStatus = nullptr;
    QLabel *m_syncDetail = nullptr;
    SpendingAlertSettingsSource *m_alerts = nullptr;
    QLineEdit *m_thresholdSearch = nullptr;
    QWidget *m_alertBody = nullptr;
    QVBoxLayout *m_thresholdRows = nullptr;
    QLabel *m_customisedCount = nullptr;
    QPushButton *m_resetAll = nullptr;
    QPushButton *m_enableShown = nullptr;
    QPushButton *m_disableShown = nullptr;
    QLabel *m_accountStatus = nullptr;
    QPushButton *m_signOut = nullptr;
    QLabel *m_accountProblem = nullptr;
    QLabel *m_signInUnavailable = nullptr;
};
