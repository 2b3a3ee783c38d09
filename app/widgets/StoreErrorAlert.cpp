#include "widgets/StoreErrorAlert.h"

#include "core/SettingsStore.h"
#include "localization/FileFailureText.h"
#include "localization/L10n.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

void StoreErrorAlert::show(QWidget *anchor, const QString &localizedText)
{
    showAlert(anchor, L10n::mac_save_failed_title(), localizedText);
}

namespace {

QMessageBox *openBox(QWidget *anchor, const QString &title, const QString &detail, QMessageBox::Icon icon)
{
    auto *box = new QMessageBox(anchor ? anchor->window() : nullptr);
    box->setObjectName(QStringLiteral("storeErrorAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(icon);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    if (!detail.isEmpty())
        box->setInformativeText(detail);
    box->addButton(L10n::ok(), QMessageBox::AcceptRole);
    box->open();
    return box;
}

} // namespace

void StoreErrorAlert::showAlert(QWidget *anchor, const QString &title, const QString &detail)
{
    openBox(anchor, title, detail, QMessageBox::Warning);
}

void StoreErrorAlert::showInformation(QWidget *anchor, const QString &title, const QString &detail)
{
    openBox(anchor, title, detail, QMessageBox::Information);
}

void StoreErrorAlert::show(QWidget *anchor, const StoreFailure &failure)
{
    show(anchor, failure.localizedDescription());
}

bool StoreErrorAlert::showLastError(QWidget *anchor, const TransactionStore &store)
{
    if (!store.lastError())
        return false;
    show(anchor, *store.lastError());
    return true;
}

void StoreErrorAlert::showSettingsFailure(QWidget *anchor, const SettingsStore &settings, const QString &title)
{
    showAlert(anchor, title, failureText(settings).value_or(QString()));
}

void StoreErrorAlert::followSettings(QWidget *anchor, SettingsStore &settings, std::function<void()> showStored)
{
    // One alert for a run of failed writes (every category switched at once).
    auto shown = std::make_shared<QPointer<QMessageBox>>();
    // And the controls read once for that run.
    auto pending = std::make_shared<bool>(false);
    QObject::connect(&settings, &SettingsStore::writeFailed, anchor, [anchor, &settings, shown, showStored, pending] {
        if (showStored && !*pending) {
            *pending = true;
            QMetaObject::invokeMethod(anchor, [showStored, pending] {
                *pending = false;
                showStored();
            }, Qt::QueuedConnection);
        }
        if (*shown)
            return;
        *shown = openBox(anchor, L10n::mac_save_failed_title(), failureText(settings).value_or(QString()),
                         QMessageBox::Warning);
    });
}
