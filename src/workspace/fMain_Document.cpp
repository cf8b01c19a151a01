// The document's life in the main window: open, save, new, the two views kept in step, automatic save and recovery.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>

#include "app/Env.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/Errors.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

constexpr int kTextPage = 0;
constexpr int kListPage = 1;

const char kAskSave[] = "자막 내용이 수정되었습니다. 저장하시겠습니까?";

// The busy cursor for the length of a command, restored on every path.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

void LogAbove1(const QString& msg) {
    if (MyEnv && MyEnv->FLogLevel > 1) {
        try {
            MyEnv->WriteLog(msg);
        } catch (const ECalvettaError&) {
            // The log must never stop the work it describes.
        }
    }
}

// Save dialog type: 0 UTF-8, 1 ANSI, 2 UTF-16 LE.
int SaveTypeOf(TTextEncoding e) { return e == TTextEncoding::encDefault ? 1 : e == TTextEncoding::encUnicode ? 2 : 0; }
TTextEncoding EncodingOfSaveType(int type) {
    return type == 1 ? TTextEncoding::encDefault : type == 2 ? TTextEncoding::encUnicode : TTextEncoding::encUtf8;
}

}  // namespace

QString TFormMain::RecoveryFileName() const {
    return MyEnv ? MyEnv->MyAppPath + QStringLiteral("_tmp_editing.txt") : QString();
}

QString TFormMain::RecoveryNameFileName() const {
    return MyEnv ? MyEnv->MyAppPath + QStringLiteral("_tmp_editing.name") : QString();
}

TSMILoadOptions TFormMain::EnvLoadOptions() const { return MyEnv ? MyEnv->GetSMILoadingOptions() : 0; }

// ---------------------------------------------------------------------------------------------------------------
// Bringing the document up to date and showing it

void TFormMain::SetSAMI(TSciEdit* Editor, const QString& DataString, TSMILoadOptions Options) {
    LogAbove1(QStringLiteral("BEGIN WRITE LOCK (SAMI)"));
    if (Options == 0) Options = EnvLoadOptions();
    {
        TWriteLock lock(fMultiRWLock);
        if (Editor) {
            SAMI.SetSAMI(*Editor, Options);
        } else if (!DataString.isEmpty()) {
            SAMI.LoadSAMI(DataString, Options);
        } else {
            const int line = SAMI.BODY.LoadFromGrid(*ui.BodyModel);
            SAMI.PostCheckFromBody();
            SAMI.fLineCount = line + SAMI.Tail.Count();
            if (Options & loBR) SAMI.CheckBR();
            if (Options & loNL) SAMI.InsertNL();
        }
    }
    if (OnDocumentChanged) OnDocumentChanged();
    LogAbove1(QStringLiteral("END WRITE LOCK (SAMI)"));
}

void TFormMain::SetSAMIForce() {
    if (ui.PageControl1->currentIndex() == kListPage)
        SetSAMI(nullptr, QString(), 0);
    else
        SetSAMI(ui.CaptionEdit, QString(), 0);
}

void TFormMain::FillListFromDocument() {
    TSyncListModel* m = ui.BodyModel;
    m->BeginBulk();
    SAMI.BODY.SaveToGrid(*m);
    m->EndBulk();
}

void TFormMain::WriteDocumentToEditor() {
    TSciEdit* e = ui.CaptionEdit;
    // One text, straight into the editor: no line list in between for a document of 100,000 lines.
    SAMI.Renumber();
    const QString text = SAMI.WriteText();
    e->Lines().BeginUpdate();
    e->LoadFromString(text);
    e->Lines().EndUpdate();
}

void TFormMain::PageChanged(int page) {
    const int left = fActivePage;
    fActivePage = page;
    if (left == page) return;
    try {
        if (left == kTextPage && MyModified.ModifiedEdit()) {
            SetSAMI(ui.CaptionEdit, QString(), loNone);
            SetDataModified(true, TModifiedOf::moEdit);
        } else if (left == kListPage && MyModified.ModifiedList()) {
            SetSAMI(nullptr, QString(), loNone);
            SetDataModified(true, TModifiedOf::moList);
        }
    } catch (const ECalvettaError& e) {
        // The view that could not be read stays, with the user's edits in it: arriving at the other page
        // would show (and later write back) a document that does not hold them.
        ShowMessageBox(e.Message, mbOK, mkError);
        const QSignalBlocker block(ui.PageControl1);
        ui.PageControl1->setCurrentIndex(left);
        fActivePage = left;
        return;
    }
    try {
        if (page == kListPage) {
            UpdateHeaderLabel();
            FillListFromDocument();
            SetDataModified(MyModified.ModifiedEdit(), TModifiedOf::moList);
        } else {
            WriteDocumentToEditor();
            SetDataModified(MyModified.ModifiedList(), TModifiedOf::moEdit);
        }
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
    StatusBarCaptionChange();
    if (page == kTextPage)
        ShowCaretStatus();
    else
        ui.StatusPanels[2]->setText(RowStatusText(std::max(0, ui.sgBodyList->currentIndex().row()) + 1));
}

void TFormMain::UIChangeFromSAMIHeader() {
    ui.cmbLangKind->clear();
    ui.cmbLangKind->addItems(SAMI.LangKind.ToStringList());
    ui.cmbLangKind->setCurrentIndex(SAMI.LangKind.Count() > 0 ? 0 : -1);
    const TSAMIFont& f = SAMI.Font();
    ui.cbCaptionFont->setCurrentFont(QFont(f.Name));
    const int size = ui.cbCaptionSize->findText(QString::number(f.Size), Qt::MatchExactly);
    ui.cbCaptionSize->setCurrentIndex(size >= 0 ? size : 8);
    ui.cbCaptionWeight->setCurrentIndex(f.Bold ? 1 : 0);
    const int color = ui.cbCaptionColor->findData(static_cast<int32_t>(f.Color & 0xFFFFFF));
    if (color >= 0) ui.cbCaptionColor->setCurrentIndex(color);
}

void TFormMain::UpdateHeaderLabel() {
    if (HeaderHasSAMI(SAMI.Head.ToStringList())) {
        ui.LblExistsHeader->setText(QStringLiteral("헤더有"));
        ui.LblExistsHeader->setStyleSheet(QStringLiteral("color: blue;"));
    } else {
        ui.LblExistsHeader->setText(QStringLiteral("헤더無"));
        ui.LblExistsHeader->setStyleSheet(QStringLiteral("color: red;"));
    }
}

void TFormMain::StatusBarCaptionChange() {
    ui.StatusPanels[0]->setText(MediaStatusText(fMovieFileName, fSmiFileName));
    int lines = SAMI.LineCount();
    if (ui.PageControl1->currentIndex() == kTextPage) {
        const int own = ui.CaptionEdit->Lines().Count();
        if (own != lines) lines = own;
    }
    ui.StatusPanels[3]->setText(LinesStatusText(lines));
}

// ---------------------------------------------------------------------------------------------------------------
// Open

bool TFormMain::AskSaveFirst() {
    if (!MyModified.GetModified()) return true;
    const int answer = AskQuestion(QString::fromUtf8(kAskSave), mbYes | mbNo | mbCancel);
    if (answer == idCancel) return false;
    // Replacing unsaved work is only allowed once it is really on disk.
    return answer == idNo || SaveDocument();
}

bool TFormMain::SmiOpen(const QString& FileName) {
    if (!AskSaveFirst()) return false;
    bool opened = false;
    {
        TBusyCursor busy;
        try {
            const QString text = ReadTextFile(FileName);
            if (!text.isEmpty()) {
                SetSAMI(nullptr, text, 0);
                if (ui.PageControl1->currentIndex() == kListPage)
                    FillListFromDocument();
                else
                    ui.CaptionEdit->LoadFromString(text);  // the text as read, not as the document writes it
                fSmiFileName = FileName;
                UIChangeFromSAMIHeader();
                StatusBarCaptionChange();
                LogAbove1(QStringLiteral("End SmiOpen (") + FileName + QLatin1Char(')'));
                if (SAMI.SyncTagsUnread())
                    ShowMessageBox(
                        QStringLiteral("싱크 태그처럼 보이는 태그가 있지만 읽을 수 있는 싱크가 하나도 없습니다."), mbOK,
                        mkWarning);
                opened = true;
            } else {
                ShowMessageBox(QStringLiteral("파일을 읽어 올 수 없습니다."), mbOK, mkInformation);
            }
        } catch (const ECalvettaError& e) {
            ShowMessageBox(e.Message, mbOK, mkError);
        }
    }
    MyModified.Clear();
    SetDataModifiedUI(false);
    UpdateHeaderLabel();
    return opened;
}

void TFormMain::ActSmiOpenExecute() {
    QString folder;
    if (!fSmiFileName.isEmpty())
        folder = QFileInfo(fSmiFileName).absolutePath();
    else if (!fMovieFileName.isEmpty())
        folder = QFileInfo(fMovieFileName).absolutePath();
    else if (MyEnv && MyEnv->IniFile)
        folder = MyEnv->IniFile->Read(cfg::SAMI_FOLDER);
    QString name;
    if (!AskOpenName(folder, name)) return;
    SmiOpen(name);
    if (MyEnv && MyEnv->IniFile) MyEnv->IniFile->Write(cfg::SAMI_FOLDER, QFileInfo(name).absolutePath());
}

bool TFormMain::AskOpenName(const QString& folder, QString& name) {
    if (OnAskOpenName) return OnAskOpenName(folder, name);
    // Without a display nobody could answer a file dialog: it counts as cancelled instead of hanging.
    if (!HasDisplay()) return false;
    name =
        QFileDialog::getOpenFileName(this, QStringLiteral("자막 열기"), folder,
                                     QStringLiteral("자막 파일 (smi,sami) (*.SMI *.smi *.SAMI *.sami *.SAML *.saml);;"
                                                    "스크립트 파일 (*.vel) (*.vel);;텍스트 파일 (txt) (*.txt);;"
                                                    "모든 파일 (*.*) (*)"));
    return !name.isEmpty();
}

bool TFormMain::AskSaveName(QString& name, int& type) {
    QString folder = fSmiFileName.isEmpty() ? QString() : QFileInfo(fSmiFileName).absolutePath();
    if (folder.isEmpty() && MyEnv && MyEnv->IniFile) folder = MyEnv->IniFile->Read(cfg::SAMI_FOLDER);
    if (OnAskSaveName) return OnAskSaveName(folder, name, type);
    if (!HasDisplay()) return false;
    const QStringList filters{QStringLiteral("자막 파일 (UTF-8) (*.smi *.sami)"),
                              QStringLiteral("자막 파일 (ANSI) (*.smi *.sami)"),
                              QStringLiteral("자막 파일 (UNICODE) (*.smi *.sami)")};
    QFileDialog dialog(this, QStringLiteral("자막 저장"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("smi"));
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(type));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    name = dialog.selectedFiles().first();
    type = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Save

bool TFormMain::SmiSave(const QString& FileName, TTextEncoding Encoding) {
    QString name = FileName;
    if (name.isEmpty()) {
        int type = SaveTypeOf(Encoding);
        if (!AskSaveName(name, type)) return false;
        // The chosen type decides this save only; the window's encoding stays.
        Encoding = EncodingOfSaveType(type);
    }
    TBusyCursor busy;
    try {
        const bool onList = ui.PageControl1->currentIndex() == kListPage;
        if (onList) {
            TWriteLock lock(fMultiRWLock);
            SAMI.BODY.LoadFromGrid(*ui.BodyModel);
        } else {
            SetSAMI(ui.CaptionEdit, QString(), 0);
        }
        // Atomic: a failure leaves the old file whole, and the work stays marked unsaved.
        SAMI.Write(name, Encoding);
        if (onList)
            RefillListKeepingRow();
        else
            RefillEditorKeepingCaret();
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        SetDataModifiedUI(MyModified.GetModified());
        return false;
    }
    fSmiFileName = name;
    UIChangeFromSAMIHeader();
    StatusBarCaptionChange();
    MyModified.Clear();
    SetDataModifiedUI(false);
    // The file now holds the work: a recovery copy of it is no longer needed.
    QFile::remove(RecoveryFileName());
    QFile::remove(RecoveryNameFileName());
    return true;
}

void TFormMain::RefillListKeepingRow() {
    const int row = std::max(0, ui.sgBodyList->currentIndex().row());
    FillListFromDocument();
    const int r = std::min(row, ui.BodyModel->RowCount() - 1);
    ui.sgBodyList->setCurrentIndex(ui.BodyModel->index(r, 0));
}

void TFormMain::RefillEditorKeepingCaret() {
    TSciEdit* e = ui.CaptionEdit;
    const int32_t pos = e->GetCurrentPos();
    const int line = e->LineFromPosition(pos);
    const int lineHeight = e->DirectCall(QsciScintillaBase::SCI_TEXTHEIGHT, line);
    const int below = lineHeight > 0 ? (e->viewport()->height() - e->PointYFromPosition(pos)) / lineHeight : 0;
    WriteDocumentToEditor();
    // Going below first and back then leaves the caret's line where it was on the screen.
    e->GotoPos(e->PositionFromLine(std::max(0, line + below - 1)));
    e->GotoPos(std::min(pos, e->GetLength()));
    e->SetModified(false);
}

bool TFormMain::SaveDocument() { return SmiSave(fSmiFileName, fEncoding); }

void TFormMain::ActSaveExecute() { SaveDocument(); }

void TFormMain::ActSaveAsExecute() { SmiSave(QString(), fEncoding); }

// ---------------------------------------------------------------------------------------------------------------
// New document, apply, automatic save, recovery

void TFormMain::ActSmiInitExecute() {
    if (AskSaveFirst()) {
        ui.CaptionEdit->LoadFromString(QString());
        {
            TWriteLock lock(fMultiRWLock);
            SAMI.Init();
        }
        ui.cmbLangKind->clear();
        ui.cmbLangKind->setCurrentIndex(-1);
        ui.BodyModel->BeginBulk();
        ui.BodyModel->SetRowCount(1);
        for (int c = 0; c < TSyncListModel::kColumns; ++c) ui.BodyModel->SetCell(c, 0, QString());
        ui.BodyModel->EndBulk();
        fSmiFileName.clear();
        StatusBarCaptionChange();
        if (OnDocumentChanged) OnDocumentChanged();
        MyModified.Clear();
        SetDataModifiedUI(false);
    }
    UpdateHeaderLabel();
}

void TFormMain::ActSetSamiExecute() {
    if (!CurrentViewModified()) {
        ShowMessageBox(QStringLiteral("반영된 이후 변경된 내용이 없습니다 "), mbOK, mkInformation);
        return;
    }
    TBusyCursor busy;
    try {
        SetSAMIForce();
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TFormMain::ActAutoSaveExecute() {
    if (fSmiFileName.isEmpty() || !MyModified.GetModified() || !MyEnv) return;
    try {
        // UTF-8 with its mark, so text outside code page 949 survives; written atomically.
        if (ui.PageControl1->currentIndex() == kListPage) {
            if (MyModified.ModifiedList()) {
                TWriteLock lock(fMultiRWLock);
                SAMI.BODY.LoadFromGrid(*ui.BodyModel);
            }
            SAMI.Write(RecoveryFileName(), TTextEncoding::encUtf8);
        } else {
            ui.CaptionEdit->Lines().SaveToFile(RecoveryFileName(), TTextEncoding::encUtf8);
        }
        // Beside the copy: the file it belongs to, so that a recovered document is saved there.
        WriteFileAtomic(RecoveryNameFileName(), fSmiFileName.toUtf8());
    } catch (const ECalvettaError& e) {
        LogAbove1(QStringLiteral("Auto save failed: ") + e.Message);
    }
}

void TFormMain::OpenAtStart() {
    const QString recovery = RecoveryFileName();
    if (!recovery.isEmpty() && QFileInfo::exists(recovery)) {
        QString original;
        QFile nameFile(RecoveryNameFileName());
        if (nameFile.open(QIODevice::ReadOnly)) original = QString::fromUtf8(nameFile.readAll()).trimmed();
        if (SmiOpen(recovery)) {
            // The recovered document belongs to its own file (or to none yet), never to the recovery copy,
            // and it is not saved anywhere yet.
            fSmiFileName = original;
            StatusBarCaptionChange();
            SetDataModified(true, TModifiedOf::moSAMI);
        }
        ShowMessageBox(QStringLiteral("임시 저장 파일이 존재하여 로드합니다."), mbOK, mkInformation);
        return;
    }
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty()) OpenGivenFile(args.first());
}
