// The two-file dialog of the SubRip times + text merge.
#include "workspace/fSrtAndTxt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/TextFile.h"

namespace {

// Trims from the right only, dropping every character whose code is 0x20 or lower (spaces, tabs,
// line ends and other control characters); leading blanks stay, so "  a.srt \t" becomes "  a.srt".
QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= 0x20) --n;
    return s.left(n);
}

}  // namespace

TFormSrtAndTxt::TFormSrtAndTxt(const QString& startName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSrtAndTxt"));
    setWindowTitle(QStringLiteral("SRT 자막 과 TXT 파일 선택"));
    // Only the folder of startName is kept, and only when it exists as a folder; otherwise fFolder
    // stays empty and the file dialog is given an empty start directory.
    if (!startName.isEmpty()) {
        const QString folder = QFileInfo(startName).absolutePath();
        if (QFileInfo(folder).isDir()) fFolder = folder;
    }
    auto* grid = new QGridLayout;
    // Builds one grid row: label in column 0, edit in column 1, choose button in column 2. The new
    // widgets are handed back through the reference parameters, so edSrt, btnSrt, edTxt and btnTxt
    // are set before the connects below use them.
    auto row = [this, grid](int r, const QString& label, const QString& hint, QLineEdit*& edit, QPushButton*& button) {
        grid->addWidget(new QLabel(label, this), r, 0);
        edit = new QLineEdit(this);
        edit->setToolTip(hint);
        edit->setPlaceholderText(hint);
        edit->setMinimumWidth(320);
        grid->addWidget(edit, r, 1);
        button = new QPushButton(QStringLiteral("선 택"), this);
        // With autoDefault off, pressing Enter in an edit goes to OK, the dialog's only default
        // button, rather than opening a file dialog.
        button->setAutoDefault(false);
        grid->addWidget(button, r, 2);
    };
    row(0, QStringLiteral("SRT 파일 :"), QStringLiteral("싱크값을 가지고 있는 SRT 파일"), edSrt, btnSrt);
    row(1, QStringLiteral("TXT 파일 :"), QStringLiteral("빈라인으로 구분된 각 싱크별 자막텍스트"), edTxt, btnTxt);
    // The filter index matches the order of the filter list in Choose: 0 is SRT, 1 is TXT.
    connect(btnSrt, &QPushButton::clicked, this, [this] { Choose(0, edSrt); });
    connect(btnTxt, &QPushButton::clicked, this, [this] { Choose(1, edTxt); });

    btnOK = new QPushButton(QStringLiteral("확인"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    // The dialog is accepted only when CheckInput passes; otherwise a message box has been shown
    // and the dialog stays open for correction.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckInput()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

QString TFormSrtAndTxt::SrtFileName() const { return TrimRight(edSrt->text()); }

QString TFormSrtAndTxt::TxtFileName() const { return TrimRight(edTxt->text()); }

bool TFormSrtAndTxt::CheckInput() {
    // Each entry pairs a trimmed field with its two messages. The loop checks SRT fully (empty,
    // then existence) before TXT, so only the first problem found is reported and FileExists is
    // only reached for non-empty names.
    const struct {
        QString name;
        const char* empty;
        const char* missing;
    } fields[] = {
        {SrtFileName(), "SRT 파일을 지정하세요", "SRT 파일이 존재하지 않습니다"},
        {TxtFileName(), "TXT 파일을 지정하세요", "TXT 파일이 존재하지 않습니다"},
    };
    for (const auto& f : fields) {
        const char* problem = f.name.isEmpty() ? f.empty : !FileExists(f.name) ? f.missing : nullptr;
        if (problem) {
            ShowMessageBox(QString::fromUtf8(problem), mbOK, mkInformation);
            return false;
        }
    }
    return true;
}

void TFormSrtAndTxt::Choose(int filterIndex, QLineEdit* target) {
    QString name;
    bool chosen = false;
    // An installed OnChooseFile replaces the file dialog entirely. Without it and without a
    // display, nothing is chosen and the field keeps its text.
    if (OnChooseFile) {
        chosen = OnChooseFile(filterIndex, fFolder, name);
    } else if (HasDisplay()) {
        const QStringList filters{QStringLiteral("SRT 파일 (srt) (*.srt *.SRT)"),
                                  QStringLiteral("TXT 파일 (txt) (*.txt *.TXT)"),
                                  QStringLiteral("전체 파일 (*.*) (*)")};
        QFileDialog dialog(this, QStringLiteral("파일 선택"), fFolder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        // filters.value gives an empty string for an index outside 0 to 2, so then no filter is
        // preselected.
        dialog.selectNameFilter(filters.value(filterIndex));
        chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (chosen) name = dialog.selectedFiles().first();
    }
    // The edit changes only on a non-empty choice, shown with the platform's separators; fFolder
    // is left as it was, so later dialogs start in the same folder.
    if (chosen && !name.isEmpty()) target->setText(QDir::toNativeSeparators(name));
}
