#include "widgets/StoreErrorAlert.h"

#include "localization/L10n.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"

#include <QMessageBox>
#include <QPushButton>

void StoreErrorAlert::show(QWidget *anchor, const QString &localizedText)
{
    showAlert(anchor, L10n::mac_save_failed_title(), localizedText);
}

namespace {

void openBox(QWidget *anchor, const QString &title, const QString &detail, QMessageBox::Icon icon)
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
