// Program entry. A headless script run is served here with the document core alone: no window library is
// loaded for a run that shows nothing, so it starts in a few milliseconds. Every other run mode is the window
// module's, loaded from the program folder.
#include <dlfcn.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <climits>
#include <cstdio>
#include <string>

#include "app/Env.h"
#include "app/ProgramStart.h"
#include "script/VelRun.h"

namespace {

// The folder of this executable, with its slash.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string folder(path, size_t(n));
    return folder.substr(0, folder.rfind('/') + 1);
}

// Loads the window module. Null, with the loader's reason on standard error, when it is missing or cannot load.
TGuiMainFn LoadGuiModule() {
    const std::string file = ProgramFolder() + kGuiModuleName;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept until the process ends
    const char* error = nullptr;
    if (!module) error = dlerror();
    auto entry = module ? reinterpret_cast<TGuiMainFn>(dlsym(module, kGuiMainSymbol)) : nullptr;
    if (module && !entry) error = dlerror();
    if (!entry) std::fprintf(stderr, "Calvetta: %s\n", error ? error : file.c_str());
    return entry;
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer started;
    started.start();
    const bool headless = HeadlessScriptRun(argc, argv);
    if (!headless) {
        if (TGuiMainFn gui = LoadGuiModule()) return gui(argc, argv, started.msecsSinceReference());
    }
    // A headless run has no platform plug-in, font or translation to load. Without the window module the
    // same start ends at the required-file check, with its message.
    QCoreApplication app(argc, argv);
    RequestHighPriority();
    QCoreApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    const QStringList args = ArgumentsFromArgv(argc, argv);
    return RunProgram(args, headless, [&](TVELRunMode) { return RunScriptFile(args.first(), args.mid(1)); });
}
