#pragma once

#include <QString>

#include <functional>

// Shows a folder in the platform's file manager ("explorer" on Windows, "xdg-open" elsewhere), the
// folder as the program's one argument: no command interpreter reads it. The program is started and
// left to run; nobody waits for it, and a program that cannot be started is not reported.
using FolderOpener = std::function<void(const QString &folder)>;

void openFolder(const QString &folder);
