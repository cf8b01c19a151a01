// The start every run mode shares: the environment, the required-file check, the settings written back at
// the end. The program's executable holds only the headless half; the window half lives in a module beside
// it that takes this from the executable.
#pragma once

#include <QStringList>
#include <functional>

#include "app/RunMode.h"

// A script run with nobody to show a window to: no display, or only the offscreen platform. Its boxes and
// dialogs answer on standard error without any widget, so it needs neither the window system nor fonts.
bool HeadlessScriptRun(int argc, const char* const* argv);

// Best-effort raise of the process priority; refusal is ignored.
void RequestHighPriority();

// Keeps the arguments, builds the environment over the application's folder, refuses to go on (status 1,
// a message box) when a required file is missing, reads the settings and hands over to Run for the run mode
// of the arguments. Errors Run raises are shown and give status 1; the settings are written back either way.
// The application object must exist.
int RunProgram(const QStringList& args, bool editingComponentLoaded, const std::function<int(TVELRunMode)>& run);

// The file name of the window half, found in the program folder.
inline constexpr char kGuiModuleName[] = "libCalvettaGui.so";
// The window half's entry: every run mode that may show a window. Started is the clock of the process start.
using TGuiMainFn = int (*)(int& argc, char** argv, qint64 startedMsecsSinceReference);
inline constexpr char kGuiMainSymbol[] = "CalvettaGuiMain";
