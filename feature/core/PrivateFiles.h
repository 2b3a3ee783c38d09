#pragma once

#include <QString>

// The ledger and the settings are the user's alone: what the program writes is readable
// by its owner only (files 0600, folders 0700), whatever the umask it was started with.
// Call both first thing at start-up, before any store or settings file is opened.
namespace PrivateFiles {

// Every file and folder this process creates from now on is private (the umask becomes
// 077). Process-wide; call on the main thread before other threads start.
void restrictNewFiles();

// Creates `folder` when missing, then takes the group's and others' rights off it and off
// every file and folder inside it (symbolic links are left as they are). False when a
// mode could not be changed (a file of another user); what could be changed is.
bool tighten(const QString &folder);

} // namespace PrivateFiles
