// The start shared by the headless executable and the window module.
#include "app/ProgramStart.h"

#include <sys/resource.h>
#include <QCoreApplication>

#include "app/Env.h"
#include "app/SpellSettings.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/SAMIServices.h"

namespace {

// The document core reaches the environment's header templates through this.
void BindDocumentServices() {
    SAMIServices().LoadHeader = [](const QString& section) {
        QStringList header;
        MyEnv->LoadHeader(section, QString(), header);
        return header;
    };
}

}  // namespace

bool HeadlessScriptRun(int argc, const char* const* argv) {
    if (RunModeFromArgs(ArgumentsFromArgv(argc, argv)) != TVELRunMode::rmExecScript) return false;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return qgetenv("QT_QPA_PLATFORM") == "offscreen";
    return !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void RequestHighPriority() {
    // A whole GUI process at a real-time scheduling class could starve the desktop when a script
    // loops; a higher share of the normal class is what the timing threads need from the process.
    setpriority(PRIO_PROCESS, 0, -10);
}

int RunProgram(const QStringList& args, bool editingComponentLoaded, const std::function<int(TVELRunMode)>& run) {
    SetProgramArguments(args);
    MyEnv = new TMyEnv(QCoreApplication::applicationDirPath());
    if (!RequiredFilesPresent(*MyEnv, editingComponentLoaded)) {
        ShowMessageBox(MissingFilesMessage(), mbOK, mkInformation);
        delete MyEnv;
        MyEnv = nullptr;
        return 1;
    }
    MyEnv->RunMode = RunModeFromArgs(args);

    int status = 0;
    try {
        MyEnv->LoadComplete();
        BindDocumentServices();
        BindSpelling(*MyEnv);
        status = run(MyEnv->RunMode);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        status = 1;
    }
    delete MyEnv;  // writes the settings file back
    MyEnv = nullptr;
    return status;
}
