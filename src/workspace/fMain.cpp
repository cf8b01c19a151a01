// The main window.
#include "workspace/fMain.h"

#include "app/Env.h"

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
    UpdateCaption();
    RestorePlacement();
}

void TFormMain::UpdateCaption() {
    if (MyEnv) setWindowTitle(MyEnv->GetFormCaption());
}

void TFormMain::RestorePlacement() {
    if (!MyEnv || !MyEnv->IniFile) return;
    const TIniStore& ini = *MyEnv->IniFile;
    // The stored place is the outer corner of the window, the size its client area.
    move(ini.ReadInteger(cfg::W_LEFT), ini.ReadInteger(cfg::W_TOP));
    resize(ini.ReadInteger(cfg::W_WIDTH), ini.ReadInteger(cfg::W_HEIGHT));
    if (ini.ReadInteger(cfg::W_STATE) == 2) setWindowState(windowState() | Qt::WindowMaximized);
}
