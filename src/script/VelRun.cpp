// Headless script run: the command-line "Calvetta job.vel a b" mode.
#include "script/VelRun.h"

#include "app/fMsg.h"
#include "script/uVelScript.h"

int RunScriptFile(const QString& fileName, const QStringList& args) {
    try {
        TVelScript script;
        for (const QString& a : args) script.PutArg(a);
        script.LoadFromFile(fileName);
        script.Execute();
        return 0;
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QStringLiteral("메모리가 부족하여 스크립트를 끝까지 실행하지 못했습니다"), mbOK, mkError);
    }
    return 1;
}
