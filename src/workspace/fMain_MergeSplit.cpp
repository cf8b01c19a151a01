// The main window's merge and split commands, the plain-text command and the SubRip times + text merge.
// The document work itself is convert/MergeSplit.h and convert/ExportFormats.h; here are the questions, the
// dialogs, the views and the modified marks.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>
#include <QTabWidget>

#include "app/Env.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "convert/ExportFormats.h"
#include "convert/MergeSplit.h"
#include "document/Errors.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/MainSync.h"
#include "workspace/fMain.h"
#include "workspace/fSrtAndTxt.h"

namespace {

constexpr int kListPage = 1;

// The busy cursor and a status-bar message for the length of a piece of work, both gone on every path. The
// message is painted at once: the event loop must not run while the document is being rebuilt.
class TBusyWork {
public:
    TBusyWork(QMainWindow* window, const QString& message) : fBar(window->statusBar()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fBar->showMessage(message);
        fBar->repaint();
    }
    ~TBusyWork() {
        fBar->clearMessage();
        QApplication::restoreOverrideCursor();
    }
    TBusyWork(const TBusyWork&) = delete;
    TBusyWork& operator=(const TBusyWork&) = delete;

private:
    QStatusBar* fBar;
};

const char kMerging[] = "자막을 병합하는 중입니다...";
const char kSplitting[] = "자막 파일을 나누어 저장하는 중입니다...";

// FileName with its extension (from the last period of the name) replaced by Ext; empty stays empty.
QString WithExtension(const QString& fileName, const QString& ext) {
    if (fileName.isEmpty()) return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

// One question for all the files a command would write over; true when they may be replaced.
bool AskReplaceExisting(const QStringList& files) {
    QStringList shown;
    for (const QString& f : files) shown << QDir::toNativeSeparators(f);
    return AskQuestion(QStringLiteral("다음 파일이 이미 있습니다. 바꾸시겠습니까?\r\n\r\n") +
                           shown.join(QStringLiteral("\r\n")),
                       mbYes | mbNo) == idYes;
}

enum class TSplitOutcome { written, declined, notWritten, failed };

// Runs a split that lists the files it would replace instead of writing; asks once, then runs it again
// allowed to replace them. Errors (a character the encoding cannot hold, a file that cannot be written) are
// shown here.
TSplitOutcome WriteSplitAsking(QMainWindow* window, const std::function<TSplitResult(bool replace)>& split) {
    try {
        TSplitResult r;
        {
            TBusyWork busy(window, QString::fromUtf8(kSplitting));
            r = split(false);
        }
        if (!r.Written && !r.Existing.isEmpty()) {
            if (!AskReplaceExisting(r.Existing)) return TSplitOutcome::declined;
            TBusyWork busy(window, QString::fromUtf8(kSplitting));
            r = split(true);
        }
        return r.Written ? TSplitOutcome::written : TSplitOutcome::notWritten;
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return TSplitOutcome::failed;
    }
}

// Save dialog types, as the save command offers them: 0 UTF-8, 1 ANSI, 2 UTF-16 LE.
int SaveTypeOf(TTextEncoding e) { return e == TTextEncoding::encDefault ? 1 : e == TTextEncoding::encUnicode ? 2 : 0; }
TTextEncoding EncodingOfSaveType(int type) {
    return type == 1 ? TTextEncoding::encDefault : type == 2 ? TTextEncoding::encUnicode : TTextEncoding::encUtf8;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Names the window gives the document

bool TFormMain::ConfirmDerivedName(QString& name) {
    if (fDerivedName.isEmpty() || name != fDerivedName || !FileExists(name)) return true;
    const int answer =
        AskQuestion(QDir::toNativeSeparators(name) +
                        QStringLiteral(" 파일이 이미 있습니다.\r\n덮어쓰시겠습니까? (아니요: 다른 이름으로 저장)"),
                    mbYes | mbNo | mbCancel);
    if (answer == idCancel) return false;
    if (answer == idNo) name.clear();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Plain text

void TFormMain::ActRawTextExecute() {
    if (MyModified.GetModified()) {
        const int answer =
            AskQuestion(QStringLiteral(" 내용이 수정되었습니다. 저장하시겠습니까? "), mbYes | mbNo | mbCancel);
        if (answer == idCancel) return;
        // The text replaces the work: only once the work is on disk, when the user asked for that.
        if (answer == idYes && !SaveDocument()) return;
    }
    const int page = ui.PageControl1->currentIndex();
    QString error;
    {
        TBusyWork busy(this, QStringLiteral("순수 텍스트를 얻는 중입니다..."));
        try {
            CommitView(page, TCommitMode::cmChanged, 0);
            const QStringList lines = PlainTextLines(SAMI);
            MakePlainTextDocument(SAMI);
            fPlainText = true;
            // Not saved: Ctrl+S writes the text under x.txt, never over the subtitle file.
            fSmiFileName = fDerivedName = fSmiFileName.isEmpty() ? QString() : PlainTextFileName(fSmiFileName);
            if (OnDocumentChanged) OnDocumentChanged();
            UIChangeFromSAMIHeader();
            if (page == kListPage) {
                FillListFromDocument();
                // The history's rows belong to the list as it was.
                fSync->History().Clear();
                SetDataModified(false, TModifiedOf::moList);
            } else {
                QString text;
                for (const QString& l : lines) text += l + QStringLiteral("\r\n");
                ui.CaptionEdit->LoadFromString(text);
                ui.CaptionEdit->SetModified(false);
                SetDataModified(false, TModifiedOf::moEdit);
            }
            SetDataModified(true, TModifiedOf::moSAMI);
            StatusBarCaptionChange();
        } catch (const ECalvettaError& e) {
            error = e.Message;
        }
    }
    if (!error.isEmpty()) ShowMessageBox(error, mbOK, mkError);
}

// ---------------------------------------------------------------------------------------------------------------
// Merges

bool TFormMain::AskMergeFile(const QString& title, QString& fileName) {
    const QString folder = OpenStartFolder();
    if (OnAskMergeFile) return OnAskMergeFile(title, folder, fileName);
    // Without a display nobody could answer a file dialog: it counts as cancelled instead of hanging.
    if (!HasDisplay()) return false;
    fileName =
        QFileDialog::getOpenFileName(this, title, folder,
                                     QStringLiteral("자막 파일 (smi,sami) (*.SMI *.smi *.SAMI *.sami *.SAML *.saml);;"
                                                    "스크립트 파일 (*.vel) (*.vel);;텍스트 파일 (txt) (*.txt);;"
                                                    "모든 파일 (*.*) (*)"));
    return !fileName.isEmpty();
}

void TFormMain::RunMerge(bool sorted) {
    const int page = ui.PageControl1->currentIndex();
    const bool noBase = page == kListPage ? SAMI.Head.Count() < 5 : ui.CaptionEdit->GetLineCount() < 10;
    if (noBase) {
        ShowMessageBox(sorted ? QStringLiteral("기본 자막이 없습니다. 자막 로딩 후 병합(정렬) 하세요.")
                              : QStringLiteral("기본 자막이 없습니다. 자막 로딩 후 병합하세요."),
                       mbOK, mkInformation);
        return;
    }
    QString second;
    if (!AskMergeFile(sorted ? QStringLiteral("(정렬) 병합할 자막 파일 지정") : QStringLiteral("병합할 자막 파일 지정"),
                      second))
        return;
    bool merged = false;
    QString refusal, error;
    {
        TBusyWork busy(this, QString::fromUtf8(kMerging));
        try {
            CommitView(page, TCommitMode::cmChanged, 0);
            // Both merges read the second file whole before they touch the document: a file that cannot be
            // read or holds a sync value out of range leaves it as it was.
            if (sorted) {
                const TSortMergeResult r = SortMerge(SAMI, second);
                merged = r.Merged;
                refusal = r.Refusal;
            } else {
                merged = AppendMerge(SAMI, second);
            }
            if (merged) {
                const TSMILoadOptions options = EnvLoadOptions();
                if (options & loBR) SAMI.CheckBR();
                if (options & loNL) SAMI.InsertNL();
                if (OnDocumentChanged) OnDocumentChanged();
                UIChangeFromSAMIHeader();
                if (page == kListPage) {
                    FillListFromDocument();
                    fSync->History().Clear();
                    SetDataModified(true, TModifiedOf::moList);
                } else {
                    WriteDocumentToEditor();
                    SetDataModified(true, TModifiedOf::moEdit);
                }
                SetDataModified(true, TModifiedOf::moSAMI);
                // Not saved: the merged work gets a name of its own, so that Ctrl+S does not replace the original.
                fPlainText = false;
                fSmiFileName = fDerivedName = WithExtension(
                    fSmiFileName, sorted ? QStringLiteral(".smerged.smi") : QStringLiteral(".merged.smi"));
                StatusBarCaptionChange();
            } else if (refusal.isEmpty()) {
                refusal = QStringLiteral("병합할 자막 파일이 없습니다.\r\n") + QDir::toNativeSeparators(second);
            }
        } catch (const ECalvettaError& e) {
            error = e.Message;
        }
    }
    if (!error.isEmpty())
        ShowMessageBox(QStringLiteral("병합하지 못했습니다. 자막은 바뀌지 않았습니다.\r\n") + error, mbOK, mkError);
    else if (!merged)
        ShowMessageBox(refusal, mbOK, mkInformation);
}

void TFormMain::ActAppendMergeExecute() { RunMerge(false); }

void TFormMain::ActSortMergeExecute() { RunMerge(true); }

// ---------------------------------------------------------------------------------------------------------------
// Splits

void TFormMain::ActDivByLangExecute() {
    if (!CommitActiveView()) return;
    if (!SAMI.Filled() || SAMI.BODY.Count() == 0) {
        ShowMessageBox(QStringLiteral(" 저장할 내용이 없습니다."), mbOK, mkInformation);
        return;
    }
    // Without a class there is nothing to write: that is no success to report.
    if (SAMI.LangKind.Count() == 0) {
        ShowMessageBox(QStringLiteral("언어 클래스가 없는 자막이라 언어별로 나눌 수 없습니다."), mbOK, mkInformation);
        return;
    }
    const QString title = QStringLiteral(" 분할될 대표이름을 지정하세요.. (파일명에 클래스명이 추가됨) ");
    QString name = fSmiFileName;
    int type = SaveTypeOf(SaveEncoding());
    bool chosen = false;
    if (OnAskSplitName) {
        chosen = OnAskSplitName(title, name, type);
    } else if (HasDisplay()) {
        const QStringList filters{QStringLiteral("자막 파일 (UTF-8) (*.smi *.sami)"),
                                  QStringLiteral("자막 파일 (ANSI) (*.smi *.sami)"),
                                  QStringLiteral("자막 파일 (UNICODE) (*.smi *.sami)")};
        QFileDialog dialog(this, title, name.isEmpty() ? QString() : QFileInfo(name).absolutePath());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("smi"));
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(type));
        // The outputs get the class in their names; the chosen name itself is not written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!name.isEmpty()) dialog.selectFile(QFileInfo(name).fileName());
        chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (chosen) {
            name = dialog.selectedFiles().first();
            type = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
        }
    }
    if (!chosen || name.isEmpty()) return;
    const TTextEncoding encoding = EncodingOfSaveType(type);
    switch (WriteSplitAsking(this, [&](bool replace) { return DivByLang(SAMI, name, encoding, replace); })) {
        case TSplitOutcome::written: ShowMessageBox(QStringLiteral("저장 되었습니다"), mbOK, mkInformation); break;
        case TSplitOutcome::notWritten:
            ShowMessageBox(QStringLiteral("저장에 실패했습니다"), mbOK, mkInformation);
            break;
        case TSplitOutcome::declined:
        case TSplitOutcome::failed: break;
    }
}

void TFormMain::ActDivBySyncExecute() {
    if (!CommitActiveView()) return;
    if (!SAMI.Filled() || SAMI.BODY.Count() == 0) {
        ShowMessageBox(QStringLiteral("나눌 자막 내용이 없습니다. "), mbOK, mkInformation);
        return;
    }
    // The two files are named after the document's file; a document without one would write into whatever
    // folder the program was started in.
    if (fSmiFileName.isEmpty()) {
        ShowMessageBox(QStringLiteral("자막 파일 이름이 없습니다. 먼저 저장한 뒤 나누세요."), mbOK, mkInformation);
        return;
    }
    const QString answer = PromptText(QStringLiteral("자막을 나눌 싱크값 입력"),
                                      QStringLiteral("두번째 파일이 시작할 싱크값을 입력하세요"), QString())
                               .trimmed();
    if (answer.isEmpty()) return;
    bool ok = false;
    const int32_t at = answer.toInt(&ok);
    if (!ok) {
        ShowMessageBox(QStringLiteral("'") + answer + QStringLiteral("' 은(는) 올바른 정수 값이 아닙니다"), mbOK,
                       mkError);
        return;
    }
    const QString name = fSmiFileName;
    const TTextEncoding encoding = SaveEncoding();
    if (WriteSplitAsking(this, [&](bool replace) { return DivBySync(SAMI, at, name, encoding, replace); }) ==
        TSplitOutcome::written)
        ShowMessageBox(QStringLiteral("저장되었습니다"), mbOK, mkInformation);
}

// ---------------------------------------------------------------------------------------------------------------
// SubRip times + text

void TFormMain::ActSrtAndTxtExecute() {
    QString srt, txt;
    bool chosen = false;
    if (OnAskSrtAndTxt) {
        chosen = OnAskSrtAndTxt(fSmiFileName, srt, txt);
    } else if (HasDisplay()) {
        TFormSrtAndTxt dialog(fSmiFileName, this);
        chosen = dialog.exec() == QDialog::Accepted;
        srt = dialog.SrtFileName();
        txt = dialog.TxtFileName();
    }
    if (!chosen) return;
    try {
        TSrtTxtMergeResult r;
        {
            TBusyWork busy(this, QString::fromUtf8(kMerging));
            r = SrtTxtMerge(srt, txt, false);
        }
        if (r.Status == TSrtTxtMergeResult::outputExists) {
            if (!AskReplaceExisting({r.OutputName})) return;
            TBusyWork busy(this, QString::fromUtf8(kMerging));
            r = SrtTxtMerge(srt, txt, true);
        }
        if (r.Status == TSrtTxtMergeResult::written)
            ShowMessageBox(
                QDir::toNativeSeparators(r.OutputName) + QStringLiteral(" 파일이 정상적으로 생성되었습니다 "), mbOK,
                mkInformation);
        else if (!r.Message.isEmpty())
            ShowMessageBox(r.Message, mbOK, mkInformation);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}
