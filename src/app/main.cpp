// Program entry: builds the environment, picks the run mode and hands over to it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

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
    // A script run needs no display: without one, windows go to the offscreen platform instead of
    // the program failing to start.
    if (RunModeFromArgs(ArgumentsFromArgv(argc, argv)) == TVELRunMode::rmExecScript &&
        !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    RequestHighPriority();
    QApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    InstallQtPlatform();
    InstallKoreanQtTexts();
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
            case TVELRunMode::rmEditScript: status = RunScriptEditor(app); break;
            case TVELRunMode::rmNormal: status = RunNormal(app, started); break;
        }
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        status = 1;
    }
    delete MyEnv;  // writes the settings file back
    MyEnv = nullptr;
    return status;
}
