#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ModelUpdateService;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class SmartCategorizationService;
class SymbolLabel;

// The classifier model in use, a check for a newer one on the hosted backend and its
// download. Reads the update service's state and redraws on its changes. When first
// shown it restores the sign-in, then checks. Builds without Sign in with Apple: no
// footer; signed out, the check is disabled and the status says why. The service must
// outlive the section. GUI thread.
class MacModelUpdateSection : public QWidget
{
    Q_OBJECT

public:
    // The user's backend account, as the shell's account service gives it.
    struct Account
    {
        std::function<void()> restoreSession;
        std::function<bool()> isAuthenticated;
    };

    MacModelUpdateSection(SmartCategorizationService &service, Account account, QWidget *parent = nullptr);

    // "v" and the installed model's version when it reads as three numbers, else the
    // built-in model's.
    QString versionText() const;
    // The size as given, in megabytes with one fraction digit, in the language of the texts.
    static QString sizeText(double megabytes);

    bool isDownloading() const { return m_isDownloading; }
    bool didFinish() const { return m_didFinish; }

    // The appearance task: restore the sign-in, then check. Runs once, when first shown.
    void appear();
    void checkNow();
    void download();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ModelUpdateService &updates() const;
    bool isAuthenticated() const;
    void refresh();

    SmartCategorizationService &m_service;
    Account m_account;
    bool m_isDownloading = false;
    bool m_didFinish = false;
    bool m_appeared = false;

    QLabel *m_version;
    QStackedWidget *m_state;
    QWidget *m_checking;
    SymbolLabel *m_finished;
    QWidget *m_update;
    QLabel *m_newVersion;
    QLabel *m_changelog;
    QLabel *m_size;
    QPushButton *m_download;
    QProgressBar *m_progress;
    QWidget *m_status;
    QLabel *m_statusText;
    QPushButton *m_checkNow;
    SymbolLabel *m_error;
};
