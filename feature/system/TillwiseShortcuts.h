#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The three ready-made shortcuts of the program, one per intent, each with four phrases
// naming the application, in the user's language (in English each ends in the name). On Linux the shortcut is the command a user binds to
// a key or a launcher. Any thread.
struct TillwiseShortcuts
{
    struct AppShortcut
    {
        QString intentTitle;
        QStringList phrases;     // each names applicationName
        QString shortTitle;
        QString systemImageName;
        QString command;         // what to run
    };

    static QString applicationName() { return QStringLiteral("Tillwise"); }
    // Built anew on each call, in order: add expense, add income, balance.
    static QList<AppShortcut> appShortcuts();
    // What `tillwise shortcuts` prints: per shortcut its title and command, then one
    // indented line per phrase; UTF-8 lines ending in "\n".
    static QString listing();
};
