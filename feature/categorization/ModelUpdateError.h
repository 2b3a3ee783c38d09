#pragma once

#include <QString>

#include <memory>

// Why a classifier-model check or download failed. The description comes from the
// localisation table; a cause is either another ModelUpdateError (described by its
// own text) or a text that is already fit to show.
class ModelUpdateError
{
public:
    enum class Kind {
        networkError,
        downloadFailed,
        installationFailed,
        hashMismatch,
        serverError,
        noUpdateAvailable,
        noModelOffered,  // the server lists no model version at all
    };

    static ModelUpdateError networkError(const QString &cause) { return withText(Kind::networkError, cause); }
    static ModelUpdateError networkError(const ModelUpdateError &cause) { return withInner(Kind::networkError, cause); }
    static ModelUpdateError downloadFailed(const QString &cause) { return withText(Kind::downloadFailed, cause); }
    static ModelUpdateError downloadFailed(const ModelUpdateError &cause) { return withInner(Kind::downloadFailed, cause); }
    static ModelUpdateError installationFailed(const QString &cause) { return withText(Kind::installationFailed, cause); }
    static ModelUpdateError hashMismatch(const QString &expected, const QString &actual);
    static ModelUpdateError serverError() { return ModelUpdateError(Kind::serverError); }
    static ModelUpdateError noUpdateAvailable() { return ModelUpdateError(Kind::noUpdateAvailable); }
    static ModelUpdateError noModelOffered() { return ModelUpdateError(Kind::noModelOffered); }

    Kind kind() const { return m_kind; }
    // The carried error, when the cause is one.
    const ModelUpdateError *inner() const { return m_inner.get(); }
    // The cause's text: the carried error's description, or the carried text.
    QString causeDescription() const;
    QString expected() const { return m_expected; }
    QString actual() const { return m_actual; }

    QString errorDescription() const;

    bool operator==(const ModelUpdateError &other) const;

private:
    explicit ModelUpdateError(Kind kind) : m_kind(kind) {}
    static ModelUpdateError withText(Kind kind, const QString &cause);
    static ModelUpdateError withInner(Kind kind, const ModelUpdateError &cause);

    Kind m_kind;
    QString m_causeText;
    std::shared_ptr<const ModelUpdateError> m_inner;
    QString m_expected;
    QString m_actual;
};
