// The main window's script editor command and the registration of scripts with the desktop.
#include <QCoreApplication>

#include "app/fMsg.h"
#include "tools/fVelEditor.h"
#include "workspace/DesktopRegister.h"
#include "workspace/MainScript.h"
#include "workspace/fMain.h"

void TFormMain::ActScriptEditorExecute() {
    TFormVelEditor* editor = TFormVelEditor::Instance();
    if (!editor) {
        editor = new TFormVelEditor(this);
        // Runs from the editor reach this window through the bridge; the editor never outlives it.
        editor->OnPrepareScript = [this](TVelScript& script) { Script().RegisterBridge(script); };
        connect(this, &QObject::destroyed, editor, [editor] { delete editor; });
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void TFormMain::RegisterScriptTypeExecute() {
    TDesktopRegisterOptions o;
    o.ProgramPath = QCoreApplication::applicationFilePath();
    if (RegisterScriptType(o).MimeWritten)
        ShowMessageBox(QStringLiteral("VEL 확장자가 시스템에 등록 되었습니다"), mbOK, mkInformation);
}
