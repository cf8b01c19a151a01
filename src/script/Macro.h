// TSAMIMacro: expands the macro tags of a hot-key text («<sync>», «<calc ...>», «<script ...>»...), asking its host
// for every value through one request handler.
#pragma once

#include <QString>
#include <functional>

class TVelScript;

// A request text in, the answer text out.
using TMacroRequest = std::function<QString(const QString& request)>;

class TSAMIMacro {
public:
    explicit TSAMIMacro(TMacroRequest macroRequest = {}) : OnRequest(std::move(macroRequest)) {}

    // Expands one macro text. Raises the division error for «<calc N / 0>» and a script error when expansions
    // nest deeper than MaxDepth (a macro whose script expands the macro again).
    QString Execute(const QString& str);

    TMacroRequest OnRequest;
    // Prepares each script a tag runs before it is loaded (the host registers its bridge here).
    std::function<void(TVelScript&)> OnPrepareScript;
    // The text of the main editor, run by «<script edit>».
    std::function<QString()> OnEditorText;
    // Where «<script file=F>» finds F and the folder script texts are loaded with; ends in "/".
    QString ScriptFolder;

    static constexpr int MaxDepth = 16;
    // How many expansions are running on this thread (the caller's own included).
    static int Depth();

private:
    QString Request(const QString& r) const { return OnRequest ? OnRequest(r) : r; }
    QString ActOnTag(const QString& tag);
    QString Goto(const QString& request, const QString& arg);
    QString Calc(const QString& tag);
    QString RunScript(const QString& source, bool fromFile);
};

// The text a Ctrl hot key pastes: the expansion, with one more line feed when it ends in one.
QString MacroKeyText(TSAMIMacro& macro, const QString& slotText);

// The scripts folder: "Scripts" in the user's settings folder when it exists there, else "Scripts" in the program folder, else "scripts" there; when neither exists, "Scripts" in the
// program folder if that can be written, else in the user's settings folder. Both folders end in "/".
QString MacroScriptFolder(const QString& progPath, const QString& userPath);
