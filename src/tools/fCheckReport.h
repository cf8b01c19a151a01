// The check report window: the subtitle check's report beside the main window, findings lead to their lines.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class TSciEdit;

class TFormSyncCheck : public QDialog {
    Q_OBJECT
public:
    // The one window while it exists, else nullptr. Closing the window destroys it.
    static TFormSyncCheck* Instance();
    // Makes the window when there is none (centred on owner), else reuses it: its text becomes the report, the
    // caret goes to the start and it is shown, not modal, in front.
    static TFormSyncCheck* ShowReport(const QStringList& lines, QWidget* owner);

    ~TFormSyncCheck() override;

    // A double click on a finding asks for its text line (1-based).
    std::function<void(int line)> OnGoToLine;
    // A report line that states a finding with a one-step fix; the fix button acts on the caret's line and is enabled
    // only there. OnFix makes the fix and says whether it was made; a fixed line is marked so and not fixed again.
    std::function<bool(const QString& reportLine)> CanFix;
    std::function<bool(const QString& reportLine)> OnFix;
    // The save dialog; false when cancelled. Unset: the platform's file dialog.
    std::function<bool(QString& fileName)> OnAskSaveName;

    // The finding on report line `reportLine` (0-based): its text line to OnGoToLine; other lines do nothing.
    void GoToFinding(int reportLine);
    void BtnFixClick();
    void UpdateFixButton();
    void BtnCopyClick();
    void BtnSaveClick();
    void BtnCloseClick();

    QLabel* Panel1;
    TSciEdit* edView;
    QPushButton* BtnFix;
    QPushButton* BtnCopy;
    QPushButton* BtnSave;
    QPushButton* BtnClose;

private:
    explicit TFormSyncCheck(QWidget* owner);
    bool AskSaveName(QString& fileName);
};

// The text line a report line names after "(LINE:" (the digits up to the closing bracket); 0 when it names none.
int FindingLine(const QString& reportLine);
