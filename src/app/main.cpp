// Program entry: builds the environment, picks the run mode and hands over to it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "app/Env.h"
#include "app/QtPlatform.h"
#include "app/RunMode.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/SAMIServices.h"
#include "script/VelRun.h"
#include "tools/fVelEditor.h"
#include "workspace/fMain.h"

namespace {

// The editing component is linked into the program, so it is there whenever the program runs.
bool EditingComponentLoaded() { return true; }

// The document core reaches the environment's header templates through this.
void BindDocumentServices() {
    SAMIServices().LoadHeader = [](const QString& section) {
        QStringList header;
        MyEnv->LoadHeader(section, QString(), header);
        return header;
    };
}

int RunNormal(QApplication& app, const QElapsedTimer& started) {
    CloseWindowsOnTerminate();
    TFormMain form;
    form.show();
    if (MyEnv->FLogLevel > 4)
        QTimer::singleShot(0, &form, [&started] {
            try {
                MyEnv->WriteLog(QStringLiteral("Main window shown %1 ms after start").arg(started.elapsed()));
            } catch (const ECalvettaError& e) {
                ShowMessageBox(e.Message, mbOK, mkError);
            }
        });
    return app.exec();
}

// A script run with nobody to show a window to: no display, or only the offscreen platform. Its boxes and
// dialogs answer on standard error without any widget, so it needs neither the window system nor fonts.
bool HeadlessScriptRun(int argc, char* argv[]) {
    if (RunModeFromArgs(ArgumentsFromArgv(argc, argv)) != TVELRunMode::rmExecScript) return false;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return qgetenv("QT_QPA_PLATFORM") == "offscreen";
    return !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The editor run mode: the script editor alone is the application's window; it opens the ".vel" files named
// after "-E" when it is shown.
int RunScriptEditor(QApplication& app) {
    CloseWindowsOnTerminate();
    auto* editor = new TFormVelEditor;  // deletes itself when closed
    editor->show();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer started;
    started.start();
    // Without the GUI application a headless script starts in a fraction of the time: no platform plug-in,
    // font or translation is loaded for a run that shows nothing.
    const bool headless = HeadlessScriptRun(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    RequestHighPriority();
    QCoreApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    if (!headless) {
        InstallQtPlatform();
        InstallKoreanQtTexts();
    }
    // Decoded from the bytes after QApplication took out the options meant for Qt: a file name that is not
    // UTF-8 keeps its bytes (QApplication::arguments would turn them into replacement characters).
    const QStringList args = ArgumentsFromArgv(argc, argv);
    SetProgramArguments(args);

    MyEnv = new TMyEnv(QCoreApplication::applicationDirPath());
    if (!RequiredFilesPresent(*MyEnv, EditingComponentLoaded())) {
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
        switch (MyEnv->RunMode) {
            case TVELRunMode::rmExecScript: status = RunScriptFile(args.first(), args.mid(1)); break;
            case TVELRunMode::rmEditScript: status = RunScriptEditor(static_cast<QApplication&>(*app)); break;
            case TVELRunMode::rmNormal: status = RunNormal(static_cast<QApplication&>(*app), started); break;
        }
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        status = 1;
    }
    delete MyEnv;  // writes the settings file back
    MyEnv = nullptr;
    return status;
}
