// The find and replace window over a text view (the main window's text or a script editor's active tab).
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSciEdit;

class TFindReplaceDialog : public QDialog {
public:
    // The one window of the program: made when missing, given the window whose editor it searches (Editor
    // names that window's current editor, asked at each action) and the mode, and shown. Closing destroys it.
    static TFindReplaceDialog* Open(QWidget* parentForm, std::function<TSciEdit*()> editor, bool replaceMode);
    static TFindReplaceDialog* Instance();
    // A window that goes away closes the find window when it searches that window's editor.
    static void CloseFor(QWidget* parentForm);

    QWidget* ParentForm() const { return FParentForm; }
    bool ReplaceMode() const;
    int FoundCount() const { return FFoundCnt; }
    QString Status() const;

    // The buttons' actions.
    void Find();
    void Replace();
    void ReplaceAll();
    void CountAll();

    QLineEdit* edFindText;
    QLineEdit* edReplaceText;
    QLabel* lblFindTitle;
    QLabel* lblReplaceTitle;
    QPushButton* BtnFind;
    QPushButton* BtnReplace;
    QPushButton* BtnReplaceAll;
    QPushButton* BtnCountAll;
    QPushButton* BtnCancel;
    QCheckBox* ckCase;
    QCheckBox* ckWord;
    QCheckBox* ckRegExpr;
    QGroupBox* gbDirection;
    QRadioButton* radioUP;
    QRadioButton* radioDOWN;
    QLabel* PnlStatus;

private:
    explicit TFindReplaceDialog(QWidget* parentForm);
    void SetMode(bool replaceMode);
    int32_t SearchFlags() const;
    // The empty find text warns and stops every action.
    bool CheckFindText();
    bool FindFrom(TSciEdit* edit, int32_t skipEmptyAt);
    void NotFound();
    bool CanEdit(TSciEdit* edit);
    TSciEdit* Target() const;

    QPointer<QWidget> FParentForm;
    std::function<TSciEdit*()> fEditor;
    int FFoundCnt = 0;
    bool fReplaceMode = true;  // as designed: every control in place
};
