// Run modes of the program and how the command line and the program folder decide them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class TMyEnv;

enum class TVELRunMode : uint8_t {
    rmNormal = 0,      // main window and sync tool window
    rmExecScript = 1,  // one script file without any window, then end
    rmEditScript = 2,  // script editor window only
};

// The run mode from the arguments after the program name: "-E" (any case) edits scripts, a first
// argument whose extension is ".vel" (any case) runs that script, anything else is the editor.
TVELRunMode RunModeFromArgs(const QStringList& args);

// The arguments after the program name. Each is decoded as a file name (DecodeFileName), so a name that
// is not UTF-8 comes back as the same bytes when opened. The program keeps them for the window's start.
QStringList ArgumentsFromArgv(int argc, const char* const* argv);
void SetProgramArguments(const QStringList& args);
// What SetProgramArguments kept; until then the application's own arguments after the program name.
QStringList ProgramArguments();

// The extension of a file name: from the last period of its last path part on (".vel"), or empty.
QString ExtractFileExt(const QString& fileName);

// The text shown when a file the program cannot run without is missing.
QString MissingFilesMessage();

// True when the settings folder holds its three files, the editing component is there and the
// program folder holds "VelSyntax.ini".
bool RequiredFilesPresent(const TMyEnv& env, bool editingComponentLoaded);
