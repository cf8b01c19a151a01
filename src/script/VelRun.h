// Headless script run: the command-line "Calvetta job.vel a b" mode.
#pragma once

#include <QString>
#include <QStringList>

// Runs the script file with its arguments on the calling thread; errors are reported through the
// message boxes. Returns the process exit status: 0 when the script ends normally, 1 on an error or when
// the script showed a message box with the error icon (its own report of a failure).
int RunScriptFile(const QString& fileName, const QStringList& args);
