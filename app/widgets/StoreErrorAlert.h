#pragma once

#include <QString>

#include <functional>

class QWidget;
class SettingsStore;
class StoreFailure;
class TransactionStore;

// The one way the window tells the user that a change was not saved: a window-modal
// alert with the failure's localised text. GUI thread.
class StoreErrorAlert
{
public:
    // Any alert of the window: a title and, when not empty, a detail line.
    static void showAlert(QWidget *anchor, const QString &title, const QString &detail);
    // The same window-modal box for news that is no failure (a restore's summary): the
    // information icon, not the warning.
    static void showInformation(QWidget *anchor, const QString &title, const QString &detail);
    static void show(QWidget *anchor, const QString &localizedText);
    static void show(QWidget *anchor, const StoreFailure &failure);
    // Shows the store's last failure when there is one; true when it did.
    static bool showLastError(QWidget *anchor, const TransactionStore &store);
    // A setting that did not reach its file: `title` and why (its disk full, or the
    // system's reason) from the settings' last write.
    static void showSettingsFailure(QWidget *anchor, const SettingsStore &settings, const QString &title);
    // For as long as `anchor` lives, a write of `settings` that fails shows that alert
    // (titled mac_save_failed_title) over `anchor`'s window, one at a time: for the
    // controls whose settings are written by services that answer nothing. `showStored`,
    // when given, runs after each such failure, once the control's own handler is done:
    // the controls show the value that held, not the one that was not saved.
    static void followSettings(QWidget *anchor, SettingsStore &settings, std::function<void()> showStored = {});

    StoreErrorAlert() = delete;
};
