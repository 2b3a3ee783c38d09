#pragma once

#include "core/Decimal.h"
#include "model/AccountType.h"
#include "model/BankAccount.h"
#include "shell/CommandCenter.h"
#include "shell/MacRootView.h"
#include "stores/BankAccountStore.h"
#include "stores/TransactionStore.h"

#include "StoreTesting.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>

// The real window's root view over a store file of its own, shown offscreen, for the
// tests of the sheets it opens. Files the test writes go to a folder of their own.
class SheetFixture : public StoreFixture
{
public:
    SheetFixture()
    {
        root = std::make_unique<MacRootView>(openAnotherContainer(), settings(), QStringList{QStringLiteral("tillwise")});
        root->resize(1200, 800);
        root->startUp();
        root->show();
    }
    ~SheetFixture()
    {
        if (QDialog *sheet = root->openSheet())
            delete sheet;
        root.reset();
    }

    TransactionStore &store() { return *root->store(); }

    // An active account without entity, created `minutesAgo` before now (older first).
    QUuid addAccount(const QString &name, int minutesAgo, std::optional<QUuid> entityId = std::nullopt)
    {
        const BankAccount account(QUuid::createUuid(), name, BankSource::unknown, std::nullopt, std::nullopt,
                                  AccountType::current, QStringLiteral("building.columns"), QStringLiteral("blue"),
                                  false, Decimal(), std::nullopt, entityId,
                                  QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
        if (!store().bankAccountStore().upsert(account).ok())
            qWarning("fixture account not saved");
        store().refreshAfterEntityChange();
        return account.id();
    }

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qWarning("fixture file not written");
        return path;
    }

    template<typename Sheet>
    Sheet *open(bool import)
    {
        if (import)
            CommandCenter::instance().requestImport(root.get());
        else
            CommandCenter::instance().requestQuickEntry(root.get());
        return qobject_cast<Sheet *>(root->openSheet());
    }

    QTemporaryDir files;
    std::unique_ptr<MacRootView> root;
};
