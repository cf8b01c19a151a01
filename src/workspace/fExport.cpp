// The export dialog.
#include "workspace/fExport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/fMsgQt.h"

namespace {

// Indexed directly by the TExportFormat value (1 to 4), so slot 0 only pads the table and efSRT
// picks ".srt".
const char* const kExtensions[] = {"", ".srt", ".xml", ".stl", ".vtt"};

// The filters are in the enum's order, so filter format - 1 belongs to that format (see
// AskFileName).
QStringList SaveFilters() {
    return {QStringLiteral("SRT 파일 (srt) (*.srt)"), QStringLiteral("ASF Script (xml) (*.xml)"),
            QStringLiteral("STL 파일 (stl) (*.stl)"), QStringLiteral("WebVTT 파일 (vtt) (*.vtt)")};
}

}  // namespace

TFormExport::TFormExport(QWidget* owner, const QString& presetName) : QDialog(owner), fPresetName(presetName) {
    setObjectName(QStringLiteral("FormExport"));
    setWindowTitle(QStringLiteral("다른 자막 형식으로 저장"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* group = new QGroupBox(QStringLiteral(" 출력 형식 선택 "), this);
    rbSRT = new QRadioButton(QStringLiteral("SRT 형식으로 저장하기"), group);
    rbASF = new QRadioButton(QStringLiteral("ASF Script 형식으로 저장하기"), group);
    rbSTL = new QRadioButton(QStringLiteral("STL 형식으로 저장하기"), group);
    rbVTT = new QRadioButton(QStringLiteral("WebVTT 형식으로 저장하기"), group);
    rbSRT->setObjectName(QStringLiteral("rbSRT"));
    rbASF->setObjectName(QStringLiteral("rbASF"));
    rbSTL->setObjectName(QStringLiteral("rbSTL"));
    rbVTT->setObjectName(QStringLiteral("rbVTT"));
    // SRT starts checked, which matches Format's fallback when none of the other three is checked.
    rbSRT->setChecked(true);
    auto* choices = new QVBoxLayout(group);
    for (QRadioButton* b : {rbSRT, rbASF, rbSTL, rbVTT}) choices->addWidget(b);

    lblLanguage = new QLabel(this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    SetLanguage(QString());

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    // OK does not accept at once: Confirm first asks for the file name and rejects the dialog if
    // that question is cancelled.
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(lblLanguage);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TExportFormat TFormExport::Format() const {
    // Checked in the order ASF, STL, VTT; any other state, including SRT checked, gives efSRT.
    return rbASF->isChecked() ? efASFScript : rbSTL->isChecked() ? efSTL : rbVTT->isChecked() ? efVTT : efSRT;
}

// Any value other than the three named formats checks SRT.
void TFormExport::SetFormat(TExportFormat format) {
    (format == efASFScript ? rbASF : format == efSTL ? rbSTL : format == efVTT ? rbVTT : rbSRT)->setChecked(true);
}

void TFormExport::SetLanguage(const QString& className) {
    lblLanguage->setText(QStringLiteral("내보낼 언어: ") +
                         (className.isEmpty() ? QStringLiteral("모든 언어") : className) +
                         QStringLiteral("\n(STL은 다음 창에서 언어를 고를 수 있습니다)"));
}

// Only the last component loses its extension, so dots in folders stay. For example,
// "/a/b.c/movie.smi" with efVTT gives file "movie.smi", dot 5, base "movie", folder "/a/b.c/" and
// the result "/a/b.c/movie.vtt". A name without a dot, such as "clip", gets ".srt" appended for
// efSRT.
QString TFormExport::ExportFileName(const QString& name, TExportFormat format) {
    if (name.isEmpty()) return name;
    const QFileInfo info(name);
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? file : file.left(dot);
    const QString folder = name.left(name.size() - file.size());
    return folder + base + QLatin1String(kExtensions[format]);
}

void TFormExport::Confirm() {
    const TExportFormat format = Format();
    // The save dialog starts from the document's name with the chosen format's extension.
    QString name = ExportFileName(fPresetName, format);
    // Cancelling the save dialog cancels the export.
    if (!AskFileName(name, format)) {
        reject();
        return;
    }
    // Set only on success, so FileName() stays empty after a cancel.
    fFileName = name;
    accept();
}

bool TFormExport::AskFileName(QString& fileName, TExportFormat format) {
    // A set hook takes over completely; without a display and without a hook, the export is
    // cancelled.
    if (OnAskFileName) return OnAskFileName(fileName, format);
    if (!HasDisplay()) return false;
    const QStringList filters = SaveFilters();
    QFileDialog dialog(this, QStringLiteral("다른 형식으로 저장"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // The filters are 0-based while the formats start at 1.
    dialog.selectNameFilter(filters.value(format - 1));
    // A name typed without an extension gets the chosen format's.
    dialog.setDefaultSuffix(QString::fromLatin1(kExtensions[format] + 1));
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    // A dialog that is accepted with no file selected counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first();
    return true;
}
