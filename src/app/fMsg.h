// The four message and input boxes every part of the program talks to the user through.
#pragma once

#include <QString>

// Button set bits for ShowMessageBox/AskQuestion.
enum TMsgButton : int {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
};

// Kinds (icons) for ShowMessageBox; any other value shows no icon.
enum TMsgKind : int { mkWarning = 0, mkError = 1, mkInformation = 2, mkQuestion = 3 };

// Codes returned by the boxes.
enum TDialogResult : int { idOK = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// What actually shows the boxes: the GUI installs a Qt implementation; without one (headless runs,
// no display) the text goes to standard error and the default answer is taken.
class IMessageUI {
public:
    virtual ~IMessageUI() = default;
    // Buttons is already reduced to one of the layouts MessageBoxLayout gives.
    virtual int ShowBox(const QString& text, int layout, int kind) = 0;
    // Returns false when cancelled.
    virtual bool Prompt(const QString& caption, const QString& prompt, QString& value) = 0;
};

// Installs the implementation (not owned); nullptr goes back to the headless one.
void SetMessageUI(IMessageUI* ui);
IMessageUI* MessageUI();

// The button layout a set of buttons gives: one of mbOK|mbCancel, mbOK, mbYes|mbNo|mbCancel,
// mbYes|mbNo, mbRetry|mbCancel.
int MessageBoxLayout(int buttons);
// The answer a box of that layout gives when nobody can answer it (its first button).
int DefaultAnswer(int layout);

int ShowMessageBox(const QString& text, int buttons, int kind);
int AskQuestion(const QString& text, int buttons);
QString PromptText(const QString& caption, const QString& prompt, const QString& defaultText);
QString DialogResultName(int code);
