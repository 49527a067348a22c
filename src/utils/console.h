#pragma once

#include <QString>

#include <exception>

// Every console line of the program goes through here. Lines begin with the writer's name and a colon.
// They go out through qInfo() so that tests can capture them with a message handler; the program
// installs the message pattern "%{message}" at start (installConsolePattern).
void console(const QString &line);

// Writes "<writer>: <what><error text>" and "<writer>: Stack trace: <trace>". C++ exceptions carry no
// trace, so the second line says "(unavailable)".
void consoleFailure(const QString &writer, const QString &what, const std::exception &error);

void installConsolePattern();
