#pragma once

#include "core/SettingsStore.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QtGlobal>

#include <memory>

// A container of the ledger's schema (in memory unless told otherwise); a test that
// cannot open one stops at once.
inline std::shared_ptr<ModelContainer> openLedgerContainer(const ModelConfiguration &configuration =
                                                               ModelConfiguration::inMemory())
{
    auto created = ModelContainer::create(ModelContainerFactory::schema(), configuration);
    if (!created)
        qFatal("store not opened: %s", qPrintable(created.error().detail()));
    return created.value();
}

// A store file and a settings file of their own in a temporary folder, and a second
// connection to the store file through which a test makes saves or fetches fail.
class StoreFixture
{
public:
    StoreFixture()
    {
        m_storePath = m_dir.filePath(QStringLiteral("ledger.store"));
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(m_storePath));
        if (created)
            m_container = created.value();
        else
            qWarning("store not opened: %s", qPrintable(created.error().detail()));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
    }

    bool isValid() const { return m_dir.isValid() && m_container != nullptr; }
    ModelContext &context() { return m_container->mainContext(); }
    // For a second context, as another part of the program would open.
    ModelContainer &container() { return *m_container; }
    SettingsStore &settings() { return *m_settings; }
    // Another container on the same file, as another program (a command-line run) opens it.
    std::shared_ptr<ModelContainer> openAnotherContainer() const
    {
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(m_storePath));
        if (!created) {
            qWarning("second store not opened: %s", qPrintable(created.error().detail()));
            return nullptr;
        }
        return created.value();
    }
    const QString &storePath() const { return m_storePath; }

    // Runs SQL on a connection of its own, as another program would.
    bool exec(const QString &sql)
    {
        const QString name = QStringLiteral("fixture-%1").arg(QUuid::createUuid().toString());
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_storePath);
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.exec(sql);
                if (!ok)
                    qWarning("fixture sql failed: %s", qPrintable(query.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // Every save that writes `operation` ("INSERT", "UPDATE" or "DELETE") to `table` fails.
    bool refuse(const QString &table, const QString &operation)
    {
        return exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(table, operation));
    }
    bool allow(const QString &table, const QString &operation)
    {
        return exec(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, operation));
    }
    // Every fetch and count of `table` fails until restore().
    bool hide(const QString &table)
    {
        return exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_hidden").arg(table));
    }
    bool restore(const QString &table)
    {
        return exec(QStringLiteral("ALTER TABLE %1_hidden RENAME TO %1").arg(table));
    }

private:
    QTemporaryDir m_dir;
    QString m_storePath;
    std::shared_ptr<ModelContainer> m_container;
    std::unique_ptr<SettingsStore> m_settings;
};

// Collects the messages of one logging category while it lives, passing them on.
class LogCapture
{
public:
    explicit LogCapture(const char *category) : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = s_current;
        if (self && context.category && qstrcmp(context.category, self->m_category) == 0)
            self->m_messages.append(message);
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture *s_current = nullptr;
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
