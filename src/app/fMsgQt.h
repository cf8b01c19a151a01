// Qt implementation of the message and input boxes.
#pragma once

#include <QDialog>

#include "app/fMsg.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TQtMessageUI : public IMessageUI {
public:
    int ShowBox(const QString& text, int layout, int kind) override;
    bool Prompt(const QString& caption, const QString& prompt, QString& value) override;
};

// True when boxes can be shown: a display exists and the platform is not "offscreen".
bool HasDisplay();

// The input box: a prompt, one edit field, "확인" and "취소". Created for each question.
class TInputBox : public QDialog {
    Q_OBJECT
public:
    TInputBox(QWidget* owner, const QString& caption, const QString& prompt, const QString& value);
    QString Value() const;

    // Content width for a prompt W pixels wide: W + 10 from 250 pixels on, else 260.
    static int ContentWidth(int promptWidth) { return promptWidth >= 250 ? promptWidth + 10 : 260; }

    QLabel* PromptLabel;
    QLineEdit* Edit;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void FitToPrompt();
};
