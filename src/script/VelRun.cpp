// Headless script run.
#include "script/VelRun.h"

#include "app/fMsg.h"

int RunScriptFile(const QString& fileName, const QStringList&) {
    // The interpreter is not part of this build yet; say so instead of pretending to run.
    ShowMessageBox(QStringLiteral("스크립트 실행 기능이 아직 없습니다: %1").arg(fileName), mbOK, mkError);
    return 1;
}
