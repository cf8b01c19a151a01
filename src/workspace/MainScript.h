// TFormMainScript: what scripts see of the main window (the "$Calvetta" bridge), the run-script command, the macro
// slots with their hot keys and the answers the macro expander asks for.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "script/Macro.h"

class TFormMain;
class TVelScript;
class TVelInternalModule;

class TFormMainScript {
public:
    explicit TFormMainScript(TFormMain* form);

    // The run-script command and the hot keys into the window's registry.
    void RegisterCommands();
    // The slot rows, with the kept ones from the settings; WriteSlots puts the kept ones back.
    void ReadSlots();
    void WriteSlots() const;

    // Gives the script the bridge under the name "$Calvetta".
    void RegisterBridge(TVelScript& script);
    // One call of the bridge: group, name and parameter in the module's arguments.
    QString Bridge(const QString& group, const QString& name, const QString& param, bool hasParam);

    // The slot named like "CTRL+5"; the empty text for an unknown name.
    QString Slot(const QString& name) const;
    void SetSlot(const QString& name, const QString& value);

    TSAMIMacro& SAMIMacro() { return fMacro; }
    // The macro expander's questions to the window.
    QString MacroRequest(const QString& request);

    // The scripts folder of the program.
    QString ScriptFolder() const;
    // Runs a script file with the bridge, as the run command does after its dialog. The run serves events between
    // statements and shows, after a moment, a window that stops it (Esc); a stopped run raises the script's error.
    void RunScriptFile(const QString& fileName);
    // How long a run goes before its stop window shows (tests: 0).
    static void SetStopWindowDelay(int ms);

    // Asked for the colour of «<color>»; unset: the colour dialog, or no colour where nobody can answer it.
    std::function<bool(QColor& color)> OnAskColor;
    // Asked for the script file of the run command; unset: the open dialog.
    std::function<bool(const QString& folder, QString& fileName)> OnAskScriptName;

    // Hot keys.
    void StoreSync(int slot, bool fromMovie);  // Alt+N, Shift+Alt+N
    void PasteSlot(const QString& name, bool expand);

private:
    void ActRunScript();
    QString Info(const QString& name);
    QString Cmd(const QString& name, const QString& param, bool hasParam);
    QString HotKey(const QString& key);
    void RequestExit();
    int MovieSyncWithDelay() const;
    void SelectCurrentLine();
    void SelectSyncBlock();
    void SelectRange(const QString& range);

    TFormMain* fForm;
    TSAMIMacro fMacro;
    int fRunning = 0;  // scripts of the run command and hot keys in progress
    bool fExitPending = false;
};
