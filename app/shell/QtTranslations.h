#pragma once

#include <QTranslator>

class QCoreApplication;

// Qt's own dialogs (file chooser, message boxes) in the language of our texts, from Qt's
// table for that language when the system has it. Some tables keep the file chooser's
// type names ("Folder", "%1 File") only under the chooser's older context: those are
// looked up there too, so the chooser never shows them in English. GUI thread, once.
class QtTranslations
{
public:
    // Installs the tables into `app`; false when the system has none for the language.
    static bool install(QCoreApplication &app);
};

// Answers the texts of one context with another context's translation in `table`.
class ContextFallbackTranslator : public QTranslator
{
public:
    ContextFallbackTranslator(const QTranslator &table, QObject *parent);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const QTranslator &m_table;
};
