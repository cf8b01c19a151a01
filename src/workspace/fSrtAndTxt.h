// The dialog that picks the two files of a SubRip merge: the SRT file that has the times and the TXT file
// that has the texts, one blank-line separated block per cue.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

class TFormSrtAndTxt : public QDialog {
    Q_OBJECT
public:
    // StartName: the open document's file; its folder, when it exists, is where the file dialogs start.
    explicit TFormSrtAndTxt(const QString& startName, QWidget* parent = nullptr);

    // The fields with their right ends trimmed.
    QString SrtFileName() const;
    QString TxtFileName() const;
    // What "확인" checks, in order; shows the first message that applies and returns false (the dialog stays).
    bool CheckInput();

    // The file dialog of the two "선 택" buttons (filter 0 SRT, 1 TXT); tests answer it. False when cancelled.
    std::function<bool(int filterIndex, const QString& folder, QString& fileName)> OnChooseFile;

    QLineEdit* edSrt = nullptr;
    QLineEdit* edTxt = nullptr;
    QPushButton* btnSrt = nullptr;
    QPushButton* btnTxt = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Choose(int filterIndex, QLineEdit* target);
    QString fFolder;
};
