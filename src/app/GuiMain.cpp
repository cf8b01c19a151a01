// The window half of the program: every run mode that may show a window. The executable loads it from the
// program folder and calls its entry; the headless half (environment, document, scripts) stays in the
// executable and is shared with it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "app/Env.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/Settings.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/SpellCheck.h"
#include "script/VelRun.h"
#include "tools/fVelEditor.h"
#include "workspace/fMain.h"

namespace {

int RunNormal(QApplication& app, qint64 startedMsecs) {
    CloseWindowsOnTerminate();
    // The dictionaries take a moment to open; the window does not wait for them.
    if (MyEnv->IniFile && MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK)) TSpellCheck::Instance().StartLoading();
    TFormMain form;
    form.show();
    if (MyEnv->FLogLevel > 4)
        QTimer::singleShot(0, &form, [startedMsecs] {
            try {
                QElapsedTimer now;
                now.start();
                MyEnv->WriteLog(QStringLiteral("Main window shown %1 ms after start")
                                    .arg(now.msecsSinceReference() - startedMsecs));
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

extern "C" Q_DECL_EXPORT int CalvettaGuiMain(int& argc, char** argv, qint64 startedMsecsSinceReference) {
    // The type the executable calls through; a change of one without the other stops the build.
    [[maybe_unused]] TGuiMainFn self = &CalvettaGuiMain;
    QApplication app(argc, argv);
    RequestHighPriority();
    QCoreApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    InstallQtPlatform();
    InstallKoreanQtTexts();
    // Decoded from the bytes after QApplication took out the options meant for Qt: a file name that is not
    // UTF-8 keeps its bytes (QApplication::arguments would turn them into replacement characters).
    const QStringList args = ArgumentsFromArgv(argc, argv);
    // The editing component is part of this module, so it is there whenever the module runs.
    return RunProgram(args, true, [&](TVELRunMode mode) {
        switch (mode) {
            case TVELRunMode::rmExecScript: return RunScriptFile(args.first(), args.mid(1));
            case TVELRunMode::rmEditScript: return RunScriptEditor(app);
            case TVELRunMode::rmNormal: break;
        }
        return RunNormal(app, startedMsecsSinceReference);
    });
}
