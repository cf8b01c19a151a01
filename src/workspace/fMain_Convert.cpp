// The main window's conversion commands (import of foreign subtitle files, export to other formats) and the
// clean-up commands that remove short clearing gaps, blank lines and repeated clearing syncs.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <future>

#include "app/Env.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "convert/ExportFormats.h"
#include "convert/SubtitleFormats.h"
#include "document/Errors.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fConvertOption.h"
#include "workspace/fExport.h"
#include "workspace/fMain.h"

namespace {

constexpr int kListPage = 1;

int gProgressDelayMs = 500;
std::function<void()> gImportWorkGate;

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// An import built aside: the new document, or why there is none.
struct TImportOutcome {
    std::unique_ptr<TSAMIFile> Doc;
    TImportResult Result;
    QString Error;
};

TImportOutcome BuildImport(int format, const QByteArray& bytes, const TImportOptions& options) {
    TImportOutcome out;
    try {
        if (gImportWorkGate) gImportWorkGate();
        out.Doc = std::make_unique<TSAMIFile>();
        out.Result = ImportBytes(*out.Doc, format, bytes, options);
    } catch (const ECalvettaError& e) {
        out.Error = e.Message;
    } catch (const std::bad_alloc&) {
        out.Error = QStringLiteral("메모리가 부족하여 파일을 가져올 수 없습니다.");
    } catch (const std::exception& e) {
        out.Error = QStringLiteral("파일을 가져올 수 없습니다: ") + QString::fromLocal8Bit(e.what());
    }
    return out;
}

// Runs the import on a thread of its own. It touches only the document it builds, never the window's, so the
// program may handle events meanwhile: a long one shows a progress window instead of a frozen screen, and that
// window keeps the user's hands off every window until the import is done.
TImportOutcome RunImport(QWidget* owner, int format, const QString& fileName, const QByteArray& bytes,
                         const TImportOptions& options) {
    std::future<TImportOutcome> job =
        std::async(std::launch::async, BuildImport, format, std::cref(bytes), std::cref(options));
    if (job.wait_for(std::chrono::milliseconds(gProgressDelayMs)) != std::future_status::ready) {
        QProgressDialog progress(QStringLiteral("자막을 가져오는 중입니다...\n") + QFileInfo(fileName).fileName(),
                                 QString(), 0, 0, owner);
        progress.setObjectName(QStringLiteral("ImportProgress"));
        progress.setWindowTitle(QStringLiteral("다른 형식자막 가져오기"));
        // Every window that could edit the document waits (the script editor, the tool windows): the import's
        // document takes the place of this one when it is done, and an edit made meanwhile would be lost.
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setCancelButton(nullptr);
        progress.setMinimumDuration(0);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&job, &loop] {
            if (job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) loop.quit();
        });
        poll.start();
        progress.show();
        loop.exec();
    }
    return job.get();
}

// Names the character the STL file's code page 949 cannot hold and the cue it stands in.
QString StlRefusal(const QString& stl, int index) {
    if (index < 0 || index >= stl.size()) return QStringLiteral("STL 파일은 코드 페이지 949로만 저장할 수 있습니다.");
    const int len = stl[index].isHighSurrogate() && index + 1 < stl.size() ? 2 : 1;
    const QString ch = stl.mid(index, len);
    const qsizetype begin = stl.lastIndexOf(QLatin1Char('\n'), index) + 1;
    qsizetype end = stl.indexOf(QLatin1Char('\r'), index);
    if (end < 0) end = stl.size();
    return QStringLiteral(
               "STL 파일은 코드 페이지 949로만 저장할 수 있어 저장하지 않았습니다.\r\n"
               "코드 페이지 949에 없는 문자 \"%1\"(U+%2)가 다음 자막에 있습니다.\r\n%3")
        .arg(ch, QString::number(ch.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')),
             stl.mid(begin, end - begin));
}

QString WithExtension(const QString& name, const QString& ext) {
    const QString file = QFileInfo(name).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return name.left(name.size() - file.size()) + (dot < 0 ? file : file.left(dot)) + ext;
}

// The clean-up commands: the operation, and the messages for nothing to work on, nothing removed, and the
// count removed.
struct TCleanUpDef {
    int (*Run)(TSAMIFile& doc);
    const char* NotFilled;
    const char* NoneRemoved;
    const char* Removed;
    bool KeepPlace;  // the row or line the user was on is selected again; otherwise back to the start
};

int RunDelClear(TSAMIFile& doc) {
    const int interval = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::DELCLEAR) : 0;
    return doc.DelClear(interval);
}
int RunDeleteNL(TSAMIFile& doc) { return doc.DeleteNL(); }
int RunDeleteDupClear(TSAMIFile& doc) { return doc.DeleteDupClear(); }

// By the index CleanUpDocument takes: DelClear, DeleteNL, DeleteDupClear.
const TCleanUpDef kCleanUps[] = {
    {RunDelClear, " 수정할 내용이 없습니다.", "삭제된 구간이 없습니다.", "] 개 구간의 Clear 싱크가 삭제 되었습니다.",
     false},
    {RunDeleteNL, " 작업할 내용이 없습니다  ", "삭제된 라인이 없습니다.", "] 개 라인이 삭제 되었습니다.", true},
    {RunDeleteDupClear, " 작업할 내용이 없습니다  ", "삭제된 지우기 싱크가 없습니다.",
     "] 개 지우기 싱크가 삭제되었습니다.", true},
};

}  // namespace

void TFormMain::SetImportProgressDelay(int ms) { gProgressDelayMs = std::max(0, ms); }

void TFormMain::SetImportWorkGate(std::function<void()> gate) { gImportWorkGate = std::move(gate); }

// ---------------------------------------------------------------------------------------------------------------
// Import

QStringList TFormMain::HeaderClasses() const {
    QStringList classes;
    if (MyEnv) MyEnv->LoadClassList(classes);
    if (classes.isEmpty()) classes.append(QStringLiteral("ENCC"));
    return classes;
}

bool TFormMain::AskConvertOption(bool frameRate, bool srt, TConvertOptions& options, const QStringList* offered,
                                 const QString& selected) {
    const double declaredRate = options.DeclaredFrameRate;
    QStringList classes;
    try {
        classes = offered ? *offered : HeaderClasses();
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return false;
    }
    options = TFormConvertOption::Defaults(classes);
    if (classes.contains(selected)) options.ClassName = selected;
    if (declaredRate > 0) options.FrameRate = options.DeclaredFrameRate = declaredRate;
    if (OnAskConvertOption) return OnAskConvertOption(frameRate, srt, options);
    // Nobody could answer without a display: the first choices serve, as the dialog shows them.
    if (!HasDisplay()) return true;
    TFormConvertOption dialog(this, classes);
    dialog.SelectClass(options.ClassName);
    dialog.EnableFrameRate(frameRate);
    if (declaredRate > 0) dialog.SetFrameRate(declaredRate);
    dialog.EnableSRT(srt);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Options();
    options.DeclaredFrameRate = declaredRate;
    return true;
}

bool TFormMain::AskImportName(QString& name) {
    QString folder;
    if (!fSmiFileName.isEmpty())
        folder = QFileInfo(fSmiFileName).absolutePath();
    else if (MyEnv && MyEnv->IniFile)
        folder = MyEnv->IniFile->Read(cfg::SAMI_FOLDER);
    if (OnAskImportName) return OnAskImportName(folder, name);
    if (!HasDisplay()) return false;
    name = QFileDialog::getOpenFileName(
        this, QStringLiteral("자막 열기"), folder,
        QStringLiteral("자막 파일 (srt, sub, stl, rt, ssa, vtt) (*.srt *.sub *.stl *.rt *.ssa *.ass *.vtt *.SRT *.SUB "
                       "*.STL *.RT *.SSA *.ASS *.VTT);;텍스트 파일 (txt) (*.txt *.TXT);;모든 파일 (*.*) (*)"));
    return !name.isEmpty();
}

namespace {

// After an import, beside the file's name until the caption changes again: the MicroDVD frame rate used
// and the cues left out.
void ShowImportNote(TFormMainUI& ui, int format, const TImportResult& result, bool rateFromFile) {
    QStringList notes;
    if (format == ifSub && result.FrameRate > 0)
        notes << QStringLiteral("프레임 속도 %1%2")
                     .arg(QString::number(result.FrameRate, 'f', 3),
                          rateFromFile ? QStringLiteral(" (파일에 적힌 값)") : QString());
    if (result.OutOfRange > 0)
        notes << QStringLiteral("시간을 읽을 수 없거나 범위를 벗어난 자막 %1개는 가져오지 않았습니다").arg(result.OutOfRange);
    if (notes.isEmpty()) return;
    const QString note = notes.join(QStringLiteral(", "));
    ui.StatusPanels[0]->setText(ui.StatusPanels[0]->text() + QStringLiteral("  —  ") + note);
    ui.StatusPanels[0]->setToolTip(note);
}

}  // namespace

bool TFormMain::ImportSubtitle(const QString& fileName, const QByteArray& bytes, int format,
                               const TConvertOptions& options) {
    TImportOptions o;
    o.Title = QFileInfo(fileName).fileName();
    o.SpecialChange = options.SpecialChange;
    o.FrameRate = options.FrameRate;
    TImportOutcome outcome;
    {
        TBusyCursor busy;
        // Painted at once: the event loop may not run before the import is done.
        ui.StatusPanels[0]->setText(QStringLiteral("가져오는 중: ") + o.Title);
        ui.StatusPanels[0]->repaint();
        try {
            if (MyEnv) MyEnv->LoadHeader(options.ClassName, o.Title, o.Header);
            outcome = RunImport(this, format, fileName, bytes, o);
        } catch (const ECalvettaError& e) {
            outcome.Error = e.Message;
        }
    }
    StatusBarCaptionChange();
    if (!outcome.Error.isEmpty() || !outcome.Result.Imported || !outcome.Doc) {
        // The work on screen stays as it was, under its own name and with its own marks.
        ShowMessageBox(outcome.Error.isEmpty() ? QStringLiteral("파일을 읽어 올 수 없습니다.") : outcome.Error, mbOK,
                       mkError);
        return false;
    }
    SAMI.Swap(*outcome.Doc);
    outcome.Doc.reset();
    // A subtitle of that name may well be there already (the Korean file beside the imported English one): the
    // first save of the import must not replace it unasked, so the import then has no name and the save asks.
    const QString smiName = WithExtension(fileName, QStringLiteral(".smi"));
    fSmiFileName = FileExists(smiName) ? QString() : smiName;
    fPlainText = false;
    fReadDamaged = false;
    UseEncoding(fChosenEncoding);
    if (OnDocumentChanged) OnDocumentChanged();
    UIChangeFromSAMIHeader();
    UpdateHeaderLabel();
    // The imported text is not saved anywhere yet: the active view carries the change, the document does not.
    MyModified.Clear();
    if (ui.PageControl1->currentIndex() == kListPage) {
        FillListFromDocument();
        Sync().Grid().SetRow(0);
        Sync().History().Clear();
        SetDataModified(true, TModifiedOf::moList);
    } else {
        WriteDocumentToEditor();
        ui.CaptionEdit->GotoPos(0);
        SetDataModified(true, TModifiedOf::moEdit);
    }
    SetDataModified(false, TModifiedOf::moSAMI);
    StatusBarCaptionChange();
    ShowImportNote(ui, format, outcome.Result,
                   options.DeclaredFrameRate > 0 && std::abs(options.FrameRate - options.DeclaredFrameRate) < 0.0005);
    return true;
}


void TFormMain::ActImportExecute() {
    if (!AskSaveFirst()) return;
    QString name;
    if (!AskImportName(name)) return;
    if (MyEnv && MyEnv->IniFile) MyEnv->IniFile->Write(cfg::SAMI_FOLDER, QFileInfo(name).absolutePath());
    ImportGivenFile(name, true, false);
}

void TFormMain::ImportGivenFile(const QString& fileName, bool askOptions, bool askSave) {
    // Read once: what the import gets is what was recognised, whatever happens to the file meanwhile.
    TSubtitleFile file;
    {
        TBusyCursor busy;
        file = ReadSubtitleFile(fileName);
    }
    const int format = file.Format;
    if (!file.Error.isEmpty()) {
        ShowMessageBox(file.Error, mbOK, mkError);
        return;
    }
    if (format == ifNone) {
        ShowMessageBox(QStringLiteral(" 식별 할 수 없는 파일유형입니다."), mbOK, mkInformation);
        return;
    }
    // Only a file that can be read in puts the work on screen at stake.
    if (askSave && !AskSaveFirst()) return;
    if (format == ifSAMI) {
        SmiOpen(fileName, false);
        return;
    }
    TConvertOptions options;
    // A MicroDVD file may declare its frame rate: it stands chosen unless the user chooses another.
    const double declaredRate = format == ifSub ? SubBytesFrameRate(file.Bytes) : 0;
    options.DeclaredFrameRate = declaredRate;
    if (askOptions) {
        // WebVTT files come from the same English sources as SRT ones, acute accents for apostrophes included.
        if (!AskConvertOption(format == ifSub || format == ifSTL, format == ifSrt || format == ifVTT, options)) return;
    } else {
        try {
            options = TFormConvertOption::Defaults(HeaderClasses());
            if (declaredRate > 0) options.FrameRate = options.DeclaredFrameRate = declaredRate;
        } catch (const ECalvettaError& e) {
            ShowMessageBox(e.Message, mbOK, mkError);
            return;
        }
    }
    ImportSubtitle(fileName, file.Bytes, format, options);
}

// ---------------------------------------------------------------------------------------------------------------
// Export

bool TFormMain::AskExport(TExportFormat& format, QString& fileName) {
    if (OnAskExport) return OnAskExport(fSmiFileName, format, fileName);
    if (!HasDisplay()) return false;
    TFormExport dialog(this, fSmiFileName);
    dialog.SetLanguage(SAMI.LangKind.IsEmpty() ? QString() : ui.cmbLangKind->currentText());
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.Format();
    fileName = dialog.FileName();
    return !fileName.isEmpty();
}

void TFormMain::ActExportExecute() {
    {
        TBusyCursor busy;
        if (!CommitActiveView()) return;
    }
    if (!SAMI.Filled()) {
        ShowMessageBox(QStringLiteral(" 저장할 내용이 없습니다."), mbOK, mkInformation);
        return;
    }
    TExportFormat format = efSRT;
    QString name;
    if (!AskExport(format, name)) return;
    int32_t langKind = SAMI.GetLangKind(ui.cmbLangKind->currentIndex());
    bool written = false;
    try {
        if (format == efSTL) {
            // The option window asks for a language class: it offers the document's, the one of the language box
            // first, and the one chosen there is the one written.
            const QStringList languages = SAMI.LangKind.ToStringList();
            TConvertOptions options;
            if (languages.isEmpty()) {
                if (!AskConvertOption(true, false, options)) return;
            } else {
                if (!AskConvertOption(true, false, options, &languages, ui.cmbLangKind->currentText())) return;
                langKind = SAMI.GetClassLangKind(options.ClassName);
            }
            TBusyCursor busy;
            try {
                written = Write2STL(SAMI, name, options.FrameRate, langKind);
            } catch (const EEncodingError& e) {
                // The file's encoding is fixed, so the way out is to change the caption: name it.
                ShowMessageBox(StlRefusal(StlText(SAMI, options.FrameRate, langKind), e.CharIndex), mbOK, mkError);
                return;
            }
        } else {
            TBusyCursor busy;
            written = format == efASFScript ? Write2ASFScript(SAMI, name, langKind)
                      : format == efVTT     ? Write2VTT(SAMI, name, langKind)
                                            : Write2SRT(SAMI, name, langKind);
        }
    } catch (const ECalvettaError& e) {
        // A file that cannot be written, or a character the format's encoding cannot hold: nothing was written.
        ShowMessageBox(e.Message, mbOK, mkError);
        return;
    }
    if (written)
        ShowMessageBox(QStringLiteral("저장 되었습니다"), mbOK, mkInformation);
    else
        ShowMessageBox(QStringLiteral("저장에 실패했습니다"), mbOK, mkError);
}

// ---------------------------------------------------------------------------------------------------------------
// Clean-up

void TFormMain::CleanUpDocument(int which) {
    const TCleanUpDef& def = kCleanUps[which];
    const bool onList = ui.PageControl1->currentIndex() == kListPage;
    int count = 0;
    {
        TBusyCursor busy;
        if (!CommitActiveView()) return;
        if (!SAMI.Filled()) {
            ShowMessageBox(QString::fromUtf8(def.NotFilled), mbOK, mkInformation);
            return;
        }
        // The place is taken before the view is refilled: the row, or the caret's line (1-based).
        const int place = onList ? std::max(0, Sync().Grid().Row()) + 1 : ui.CaptionEdit->GetCurrentLineNumber() + 1;
        count = def.Run(SAMI);
        if (count > 0) {
            SetDataModified(true, TModifiedOf::moSAMI);
            if (onList) {
                FillListFromDocument();
                SetDataModified(true, TModifiedOf::moList);
            } else {
                WriteDocumentToEditor();
                SetDataModified(true, TModifiedOf::moEdit);
            }
            if (OnDocumentChanged) OnDocumentChanged();
            StatusBarCaptionChange();
            if (def.KeepPlace) {
                Sync().SelTextLine(place, true);
            } else if (onList) {
                Sync().Grid().SetRow(0);
            } else {
                ui.CaptionEdit->GotoPos(0);
            }
            // The list's steps name rows of the list as it was.
            if (onList) Sync().History().Clear();
        }
    }
    if (count <= 0)
        ShowMessageBox(QString::fromUtf8(def.NoneRemoved), mbOK, mkInformation);
    else
        ShowMessageBox(QStringLiteral("[%1").arg(count) + QString::fromUtf8(def.Removed), mbOK, mkInformation);
}

void TFormMain::ActDelClearExecute() { CleanUpDocument(0); }
void TFormMain::ActDeleteNLExecute() { CleanUpDocument(1); }
void TFormMain::ActDeleteDupClearExecute() { CleanUpDocument(2); }
