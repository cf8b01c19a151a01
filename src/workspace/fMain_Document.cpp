// The document's life in the main window: open, save, new, the two views kept in step, automatic save and recovery.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <cmath>

#include "app/Env.h"
#include "app/RunMode.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/Errors.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "workspace/HistoryGrid.h"
#include "workspace/LowJobThread.h"
#include "workspace/MainMediaHost.h"
#include "workspace/RecoveryCopy.h"
#include "workspace/MainSync.h"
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

QString EncodingName(TTextEncoding e) {
    return e == TTextEncoding::encDefault   ? QStringLiteral("ANSI(코드 페이지 949)")
           : e == TTextEncoding::encUnicode ? QStringLiteral("UNICODE")
                                            : QStringLiteral("UTF-8");
}

// Save dialog type: 0 UTF-8, 1 ANSI, 2 UTF-16 LE.
int SaveTypeOf(TTextEncoding e) { return e == TTextEncoding::encDefault ? 1 : e == TTextEncoding::encUnicode ? 2 : 0; }
TTextEncoding EncodingOfSaveType(int type) {
    return type == 1 ? TTextEncoding::encDefault : type == 2 ? TTextEncoding::encUnicode : TTextEncoding::encUtf8;
}

}  // namespace

QString TFormMain::RecoveryFileName() const { return fRecovery ? fRecovery->FileName() : QString(); }

QString TFormMain::RecoveryNameFileName() const { return fRecovery ? fRecovery->NameFileName() : QString(); }

TSMILoadOptions TFormMain::EnvLoadOptions() const { return MyEnv ? MyEnv->GetSMILoadingOptions() : 0; }

// ---------------------------------------------------------------------------------------------------------------
// Bringing the document up to date and showing it

void TFormMain::SetSAMI(TSciEdit* Editor, const QString& DataString, TSMILoadOptions Options) {
    ++fDocumentReads;
    LogAbove1(QStringLiteral("BEGIN WRITE LOCK (SAMI)"));
    if (Options == 0) Options = EnvLoadOptions();
    {
        if (Editor || !DataString.isEmpty()) {
            // Read into a document of its own: a text that cannot be read (a sync past the 32-bit range) raises
            // after the loader has cleared what it reads into, and the window must keep the last good document.
            // Read the editor without the stream, which would mark its save point: only a save may do that.
            TSAMIFile fresh;
            fresh.LoadSAMI(Editor ? Editor->GetTextStr() : DataString, Options);
            SAMI.Swap(fresh);
        } else {
            const int line = SAMI.BODY.LoadFromGrid(*ui.BodyModel);
            SAMI.PostCheckFromBody();
            SAMI.fLineCount = line + SAMI.Tail.Count();
            if (Options & loBR) SAMI.CheckBR();
            if (Options & loNL) SAMI.InsertNL();
        }
    }
    if (OnDocumentChanged) OnDocumentChanged();
    // The document's line count may have changed with it.
    StatusBarCaptionChange();
    LogAbove1(QStringLiteral("END WRITE LOCK (SAMI)"));
}

void TFormMain::ViewUndone(bool inDocument) {
    const bool list = ui.PageControl1->currentIndex() == kListPage;
    if (list ? !inDocument : !fEditorDocSteps) return;
    ViewStamped();
}

namespace {
// A playing film without a frame this long (sound only, a picture that stopped) does not hold the list's read longer.
constexpr int kListReadLimitMs = 100;
}  // namespace

void TFormMain::InstallViewRead() {
    connect(ui.CaptionEdit, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type) {
        if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) ++fEditorChanges;
    });
    fListReadTimer.setSingleShot(true);
    connect(&fListReadTimer, &QTimer::timeout, this, [this] { ReadPendingView(true); });
    // A frame has just been put on screen: the read has the whole interval up to the next one. It runs after the
    // paint, not inside it.
    connect(fMedia->Panel()->VideoWindow, &TVideoWindow::FramePresented, this, [this] {
        if (fListReadTimer.isActive())
            QMetaObject::invokeMethod(this, [this] { ReadPendingView(true); }, Qt::QueuedConnection);
    });
}

void TFormMain::ViewStamped() {
    fViewReadPending = true;
    // Stamps that come while a read is under way are read together when it is done.
    if (!fViewReadRunning) ReadPendingView();
}

void TFormMain::ReadPendingView(bool frameShown) {
    fListReadTimer.stop();
    if (!fViewReadPending) return;
    // A trial shift of the sync tool is shown from the document alone; the tool drops it itself.
    if (fTrialShift) {
        fViewReadPending = false;
        return;
    }
    const bool list = ui.PageControl1->currentIndex() == kListPage;
    const TPlayerControl& player = fMedia->Player();
    // While the film plays, the GUI thread does not read a large text itself: frames and captions wait for it.
    const bool playing = player.IsActive() && player.Playing();
    if (!list && playing) {
        StartViewRead();
        return;
    }
    if (list && playing && player.Graph().HasVideo() && !frameShown) {
        fListReadTimer.start(kListReadLimitMs);
        return;
    }
    fViewReadPending = false;
    try {
        // The view as it now stands, as F8 would take it; the panel's typed text is not part of it.
        if (list)
            SetSAMI(nullptr, QString(), loNone);
        else
            SetSAMI(ui.CaptionEdit, QString(), 0);
    } catch (const ECalvettaError& e) {
        // The last good document stays; F8 shows the reason.
        statusBar()->showMessage(QStringLiteral("자막을 읽을 수 없어 영상에 반영하지 못했습니다: ") + e.Message, 8000);
        return;
    }
    // Every step the undo history holds is in the document now: undoing one takes the view back into it.
    if (list)
        fSync->History().MarkReachedDocument();
    else
        fEditorDocSteps = true;
}

void TFormMain::StartViewRead() {
    fViewReadPending = false;
    fViewReadRunning = true;
    if (!fViewReader) fViewReader = std::make_unique<TLowJobThread>();
    const QByteArray text = ui.CaptionEdit->GetTextBytes();
    const TSMILoadOptions options = EnvLoadOptions();
    const quint64 changes = fEditorChanges, reads = fDocumentReads;
    // The loader touches nothing of the window; the result goes to the GUI thread, which alone puts it in place.
    fViewReader->Post([this, text, options, changes, reads] {
        auto fresh = std::make_shared<TSAMIFile>();
        QString error;
        try {
            fresh->LoadSAMI(QString::fromUtf8(text), options);
        } catch (const ECalvettaError& e) {
            error = e.Message;
        }
        QMetaObject::invokeMethod(
            this, [this, fresh, error, changes, reads]() mutable { ViewReadDone(std::move(fresh), error, changes, reads); },
            Qt::QueuedConnection);
    });
}

void TFormMain::ViewReadDone(std::shared_ptr<TSAMIFile> fresh, const QString& error, quint64 editorChanges,
                             quint64 reads) {
    fViewReadRunning = false;
    const bool textPage = ui.PageControl1->currentIndex() != kListPage && !fTrialShift;
    if (textPage && editorChanges == fEditorChanges && reads == fDocumentReads) {
        if (error.isEmpty()) {
            SAMI.Swap(*fresh);
            ++fDocumentReads;
            if (OnDocumentChanged) OnDocumentChanged();
            StatusBarCaptionChange();
            fEditorDocSteps = true;
        } else {
            statusBar()->showMessage(QStringLiteral("자막을 읽을 수 없어 영상에 반영하지 못했습니다: ") + error, 8000);
        }
    } else if (textPage && editorChanges != fEditorChanges) {
        // The text changed while it was read: the stamp is read again with it.
        fViewReadPending = true;
    }
    // The document given back (or the read not taken) is freed on the thread, not here.
    fViewReader->Post([old = std::move(fresh)]() mutable { old.reset(); });
    ReadPendingView();
}

void TFormMain::SetSAMIForce() { CommitView(ui.PageControl1->currentIndex(), TCommitMode::cmAll, 0); }

void TFormMain::CommitView(int page, TCommitMode mode, TSMILoadOptions options) {
    const bool all = mode == TCommitMode::cmAll;
    if (page == kListPage) {
        // Text typed into the edit panel belongs to its row before the list goes anywhere.
        fSync->CommitPanel();
        if (all || MyModified.ModifiedList()) SetSAMI(nullptr, QString(), options);
    } else if (all || MyModified.ModifiedEdit()) {
        SetSAMI(ui.CaptionEdit, QString(), options);
    }
}

bool TFormMain::CommitActiveView() {
    try {
        CommitView(ui.PageControl1->currentIndex(), TCommitMode::cmChanged, 0);
        return true;
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return false;
    }
}

void TFormMain::FillListFromDocument() {
    TSyncListModel* m = ui.BodyModel;
    m->BeginBulk();
    SAMI.BODY.SaveToGrid(*m);
    m->EndBulk();
}

QString TFormMain::DocumentViewText() const { return fPlainText ? SAMI.WriteBodyText() : SAMI.WriteText(); }

void TFormMain::WriteDocumentToEditor() {
    TSciEdit* e = ui.CaptionEdit;
    // One text, straight into the editor: no line list in between for a document of 100,000 lines.
    SAMI.Renumber();
    const QString text = DocumentViewText();
    e->Lines().BeginUpdate();
    e->LoadFromString(text);
    e->Lines().EndUpdate();
    fEditorDocSteps = false;
}

void TFormMain::PageChanged(int page) {
    // A trial shift stays in the document only while the view it was tried on is shown.
    if (fTrialShift) DiscardTrialShift();
    const int left = fActivePage;
    fActivePage = page;
    if (left == page) return;
    TViewPlace place = TakeViewPlace(left);
    try {
        CommitView(left, TCommitMode::cmChanged, loNone);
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
    // The document read from the view left tells which node the place belongs to.
    FindPlaceNode(left, place);
    ShowViewPlace(page, place);
    StatusBarCaptionChange();
    if (page == kTextPage)
        ShowCaretStatus();
    else
        ui.StatusPanels[2]->setText(RowStatusText(std::max(0, ui.sgBodyList->currentIndex().row()) + 1));
}

namespace {

// Rows of the list that show a body node, as the list is filled from the document.
int RowsOfNode(const TSAMINode* n) {
    if (n->IsSync()) return n->SubNodeCount();
    return n->cType == TSMINodeType::TYPE_PARM ? 0 : 1;
}

}  // namespace

TFormMain::TViewPlace TFormMain::TakeViewPlace(int page) const {
    TViewPlace place;
    if (page == kListPage) {
        const QTableView* view = ui.sgBodyList;
        place.Row = view->currentIndex().row();
        const int top = std::max(0, view->rowAt(0));
        const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
        const int shown = std::max(1, view->viewport()->height() / rowHeight);
        if (place.Row >= 0) place.Height = std::clamp(double(place.Row - top) / shown, 0.0, 1.0);
        return place;
    }
    TSciEdit* e = ui.CaptionEdit;
    const int32_t caret = e->GetCurrentPos();
    place.Line = e->LineFromPosition(caret);
    place.Column = caret - e->PositionFromLine(place.Line);
    const int first = int(e->DirectCall(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                        e->DirectCall(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    const int shown = std::max(1, int(e->DirectCall(QsciScintillaBase::SCI_LINESONSCREEN)));
    place.Height = std::clamp(double(place.Line - first) / shown, 0.0, 1.0);
    return place;
}

void TFormMain::FindPlaceNode(int page, TViewPlace& place) const {
    place.Node = -1;
    place.Offset = 0;
    const int n = SAMI.BODY.Count();
    if (page == kListPage) {
        for (int i = 0, first = 0; place.Row >= 0 && i < n; ++i) {
            const int rows = RowsOfNode(SAMI.BODY[i]);
            if (place.Row < first + rows) {
                place.Node = i;
                place.Offset = place.Row - first;
                return;
            }
            first += rows;
        }
        return;
    }
    // Nodes know the text line they begin on (1-based) as the document was read from the view.
    const int line = place.Line + 1;
    for (int i = 0; i < n && SAMI.BODY[i]->itLine <= line; ++i) place.Node = i;
    if (place.Node >= 0) place.Offset = line - SAMI.BODY[place.Node]->itLine;
}

void TFormMain::ShowViewPlace(int page, const TViewPlace& from) {
    const int n = SAMI.BODY.Count();
    if (page == kListPage) {
        fTextLeft = from;
        fRowArrived = -1;
        TStrGrid& grid = fSync->Grid();
        if (from.Node < 0 || grid.RowCount() == 0) return;
        int row = 0;
        for (int i = 0; i < from.Node; ++i) row += RowsOfNode(SAMI.BODY[i]);
        // The paragraph the caret stood in.
        const TSAMINode* node = SAMI.BODY[from.Node];
        int para = 0;
        if (node->IsSync())
            for (const TSAMINode* p = node->SubNode; p && p->SubNode && p->SubNode->itLine <= node->itLine + from.Offset;
                 p = p->SubNode)
                ++para;
        row = std::clamp(row + para, 0, grid.RowCount() - 1);
        QTableView* view = ui.sgBodyList;
        grid.SetRow(row);
        const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
        const int shown = std::max(1, view->viewport()->height() / rowHeight);
        const int top = std::max(0, row - int(std::lround(from.Height * shown)));
        view->scrollTo(grid.Model()->index(top, 0), QAbstractItemView::PositionAtTop);
        view->scrollTo(grid.Model()->index(row, 0));
        fRowArrived = row;
        return;
    }
    TSciEdit* e = ui.CaptionEdit;
    const int lines = e->GetLineCount();
    int line = -1, column = 0;
    if (from.Row == fRowArrived && from.Row >= 0 && fTextLeft.Line >= 0) {
        // The list was left on the row it arrived at: the caret goes back where it stood in that caption.
        if (fTextLeft.Node < 0) {
            line = fTextLeft.Line;
        } else if (fTextLeft.Node < n) {
            const int start = SAMI.BODY[fTextLeft.Node]->itLine - 1;
            const int end = fTextLeft.Node + 1 < n ? SAMI.BODY[fTextLeft.Node + 1]->itLine - 1 : lines;
            line = std::min(start + fTextLeft.Offset, std::max(start, end - 1));
        }
        column = fTextLeft.Column;
    } else if (from.Node >= 0 && from.Node < n) {
        // The row's paragraph: its first line.
        const TSAMINode* node = SAMI.BODY[from.Node];
        const TSAMINode* p = node->IsSync() ? node->SubNode : nullptr;
        for (int k = 0; p && k < from.Offset && p->SubNode; ++k) p = p->SubNode;
        line = (p ? p->itLine : node->itLine) - 1;
    }
    fRowArrived = -1;
    if (line < 0 || lines == 0) return;
    line = std::min(line, lines - 1);
    const int32_t start = e->PositionFromLine(line);
    e->GotoPos(std::min(start + std::max(0, column), e->GetLineEndPosition(line)));
    const int shown = std::max(1, int(e->DirectCall(QsciScintillaBase::SCI_LINESONSCREEN)));
    const int top = std::max(0, line - int(std::lround(from.Height * shown)));
    e->DirectCall(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                  e->DirectCall(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, top));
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
    if (fCaptionFileName != fSmiFileName) UpdateCaption();
    // The document counts the line after the last line end, as the component does; the text view's list of lines
    // does not, and both pages show the count of that list.
    int lines = std::max(0, SAMI.LineCount() - 1);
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

bool TFormMain::SmiOpen(const QString& FileName, bool AskFirst) {
    if (AskFirst && !AskSaveFirst()) return false;
    bool opened = false;
    {
        TBusyCursor busy;
        try {
            TTextFormat format;
            const QString text = ReadTextFile(FileName, &format);
            if (!text.isEmpty()) {
                SetSAMI(nullptr, text, 0);
                if (ui.PageControl1->currentIndex() == kListPage)
                    FillListFromDocument();
                else
                    ui.CaptionEdit->LoadFromString(text);  // the text as read, not as the document writes it
                fEditorDocSteps = false;
                fSmiFileName = FileName;
                fDerivedName.clear();
                fPlainText = false;
                // Saved again the way it was found, until the user picks another encoding.
                UseEncoding(format.Encoding);
                fReadDamaged = !format.Lossless;
                UIChangeFromSAMIHeader();
                StatusBarCaptionChange();
                LogAbove1(QStringLiteral("End SmiOpen (") + FileName + QLatin1Char(')'));
                if (SAMI.SyncTagsUnread())
                    ShowMessageBox(
                        QStringLiteral("싱크 태그처럼 보이는 태그가 있지만 읽을 수 있는 싱크가 하나도 없습니다."), mbOK,
                        mkWarning);
                opened = true;
                if (fReadDamaged)
                    ShowMessageBox(QStringLiteral("파일에 %1(으)로 읽을 수 없는 바이트가 있어 대체 문자(\uFFFD)로 "
                                                  "표시했습니다.\r\n그대로 저장하면 그 바이트는 없어집니다.")
                                       .arg(EncodingName(format.Encoding)),
                                   mbOK, mkWarning);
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

QString TFormMain::OpenStartFolder() const {
    if (!fSmiFileName.isEmpty()) return QFileInfo(fSmiFileName).absolutePath();
    if (!fMovieFileName.isEmpty()) return QFileInfo(fMovieFileName).absolutePath();
    return MyEnv && MyEnv->IniFile ? MyEnv->IniFile->Read(cfg::SAMI_FOLDER) : QString();
}

void TFormMain::ActSmiOpenExecute() {
    const QString folder = OpenStartFolder();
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
    if (!name.isEmpty() && !ConfirmDerivedName(name)) return false;
    if (name.isEmpty()) {
        int type = SaveTypeOf(Encoding);
        if (!AskSaveName(name, type)) return false;
        // The chosen type decides this save only; the window's encoding stays.
        Encoding = EncodingOfSaveType(type);
    }
    // A trial shift is never saved: the file gets what the views show.
    if (fTrialShift) DiscardTrialShift();
    // Writing over the file that was read with unreadable bytes replaces them for good: only when the user agrees.
    if (fReadDamaged && name == fSmiFileName &&
        AskQuestion(QStringLiteral("이 파일에는 읽을 수 없는 바이트가 있었습니다. 저장하면 그 바이트는 대체 문자로 "
                                   "바뀝니다.\r\n저장하시겠습니까?"),
                    mbYes | mbNo) != idYes)
        return false;
    TBusyCursor busy;
    try {
        const bool onList = ui.PageControl1->currentIndex() == kListPage;
        // A character ANSI cannot hold is named by its line in the text the user sees, before the document
        // rewrites that text.
        if (!onList && Encoding == TTextEncoding::encDefault) {
            const QString shown = ui.CaptionEdit->GetTextStr();
            QByteArray bytes;
            qsizetype bad = 0;
            if (!UnicodeToCp949(shown, bytes, &bad)) throw Cp949Refusal(shown, bad);
        }
        // The list is read as it stands; the text with the load options of the settings.
        CommitView(ui.PageControl1->currentIndex(), TCommitMode::cmAll, onList ? loNone : 0);
        // Atomic: a failure leaves the old file whole, and the work stays marked unsaved.
        if (fPlainText) {
            // Plain lines stay plain: the text view's lines as they stand, or the list's rows, without a head.
            const QString text = onList ? SAMI.WriteBodyText() : ui.CaptionEdit->GetTextStr();
            WriteFileAtomic(name, EncodeText(text, Encoding));
            if (onList)
                RefillListKeepingRow();
            else
                ui.CaptionEdit->SetModified(false);
        } else {
            SAMI.Write(name, Encoding);
            if (onList)
                RefillListKeepingRow();
            else
                RefillEditorKeepingCaret();
        }
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        SetDataModifiedUI(MyModified.GetModified());
        return false;
    }
    fSmiFileName = name;
    fReadDamaged = false;
    fDerivedName.clear();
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
    RewriteEditorAsStep();
    ui.CaptionEdit->SetModified(false);
}

void TFormMain::RewriteEditorAsStep() {
    TSciEdit* e = ui.CaptionEdit;
    SAMI.Renumber();
    const QByteArray written = DocumentViewText().toUtf8();
    const QByteArray shown = e->GetTextBytes();
    // Only the part the document wrote differently is replaced, as one undoable step: the undo history, the
    // caret and the scroll position stay as they were.
    qsizetype head = 0;
    const qsizetype common = std::min(written.size(), shown.size());
    while (head < common && written[head] == shown[head]) ++head;
    // Neither end may split a UTF-8 sequence or a CR LF pair.
    auto inside = [&shown](qsizetype at) {
        return at > 0 && at < shown.size() &&
               ((uchar(shown[at]) & 0xC0) == 0x80 || (shown[at - 1] == '\r' && shown[at] == '\n'));
    };
    while (inside(head)) --head;
    qsizetype tail = 0;
    while (tail < common - head && written[written.size() - 1 - tail] == shown[shown.size() - 1 - tail]) ++tail;
    while (tail > 0 && inside(shown.size() - tail)) --tail;
    if (head != shown.size() || head != written.size()) {
        // The caret by line and place in the line, and the top line: a replaced part that holds the caret
        // (line ends written differently all through, say) must not send it to the start of that part.
        const int32_t caret = e->GetCurrentPos();
        const int caretLine = e->LineFromPosition(caret);
        const int32_t inLine = caret - e->PositionFromLine(caretLine);
        const int top = e->DirectCall(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        const QByteArray middle = written.mid(head, written.size() - head - tail);
        // A view made read-only while it follows the playback still shows what was saved.
        const bool readOnly = e->DirectCall(QsciScintillaBase::SCI_GETREADONLY) != 0;
        if (readOnly) e->DirectCall(QsciScintillaBase::SCI_SETREADONLY, 0);
        e->DirectCall(QsciScintillaBase::SCI_BEGINUNDOACTION);
        e->SetTargetStart(int32_t(head));
        e->SetTargetEnd(int32_t(shown.size() - tail));
        e->ReplaceTarget(int32_t(middle.size()), middle.constData());
        e->DirectCall(QsciScintillaBase::SCI_ENDUNDOACTION);
        if (readOnly) e->DirectCall(QsciScintillaBase::SCI_SETREADONLY, 1);
        // A caret behind the replaced part has been moved along by the component already.
        if (caret > head && caret < shown.size() - tail) {
            const int line = std::min(caretLine, e->GetLineCount() - 1);
            e->GotoPos(std::min(e->PositionFromLine(line) + inLine, e->GetLineEndPosition(line)));
            e->DirectCall(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, top);
        }
    }
}

bool TFormMain::SaveDocument() { return SmiSave(fSmiFileName, fEncoding); }

void TFormMain::ActSaveExecute() { SaveDocument(); }

void TFormMain::ActSaveAsExecute() { SmiSave(QString(), fEncoding); }

// ---------------------------------------------------------------------------------------------------------------
// New document, apply, automatic save, recovery

void TFormMain::ActSmiInitExecute() {
    if (AskSaveFirst()) {
        ui.CaptionEdit->LoadFromString(QString());
        SAMI.Init();
        ui.cmbLangKind->clear();
        ui.cmbLangKind->setCurrentIndex(-1);
        ui.BodyModel->BeginBulk();
        ui.BodyModel->SetRowCount(1);
        for (int c = 0; c < TSyncListModel::kColumns; ++c) ui.BodyModel->SetCell(c, 0, QString());
        ui.BodyModel->EndBulk();
        fSmiFileName.clear();
        fReadDamaged = false;
        fDerivedName.clear();
        fPlainText = false;
        UseEncoding(fChosenEncoding);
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

void TFormMain::WriteRecoveryFromDocument() {
    if (fPlainText)
        WriteFileAtomic(RecoveryFileName(), EncodeText(SAMI.WriteBodyText(), TTextEncoding::encUtf8));
    else
        SAMI.Write(RecoveryFileName(), TTextEncoding::encUtf8);
}

void TFormMain::ActAutoSaveExecute() {
    if (fSmiFileName.isEmpty() || !MyModified.GetModified() || !MyEnv) return;
    try {
        // UTF-8 with its mark, so text outside code page 949 survives; written atomically.
        if (ui.PageControl1->currentIndex() == kListPage) {
            // The copy is written from the document here, which must not hold a trial shift.
            if (fTrialShift) DiscardTrialShift();
            if (MyModified.ModifiedList()) {
                // The list's rows are written as the document's body for the length of the write only: the
                // document keeps what F8 last gave it, with its language marks, so the overlay and the lane
                // go on showing what they showed.
                TSAMINodeList rows(&SAMI);
                rows.LoadFromGrid(*ui.BodyModel);
                struct TBodyLent {
                    TSAMINodeList& Body;
                    TSAMINodeList& Rows;
                    TBodyLent(TSAMINodeList& body, TSAMINodeList& lent) : Body(body), Rows(lent) { Body.Swap(Rows); }
                    ~TBodyLent() { Body.Swap(Rows); }
                } lent(SAMI.BODY, rows);
                WriteRecoveryFromDocument();
            } else {
                WriteRecoveryFromDocument();
            }
        } else {
            ui.CaptionEdit->Lines().SaveToFile(RecoveryFileName(), TTextEncoding::encUtf8);
        }
        // Beside the copy: the file it belongs to, so that a recovered document is saved there.
        WriteFileAtomic(RecoveryNameFileName(), EncodeFileName(fSmiFileName));
    } catch (const ECalvettaError& e) {
        LogAbove1(QStringLiteral("Auto save failed: ") + e.Message);
    }
}

void TFormMain::OpenAtStart() {
    const QStringList args = ProgramArguments();
    // Only the copy of an instance that is gone: one that still runs keeps its own. A file named on the command
    // line is not replaced without asking; the copy that is not taken now waits for a later start.
    bool recover = fRecovery && fRecovery->HasOrphan();
    if (recover && !args.isEmpty())
        recover = AskQuestion(QStringLiteral("비정상 종료로 남은 임시 저장 파일이 있습니다.\n"
                                             "%1 대신 임시 저장 파일을 여시겠습니까?\n\n"
                                             "아니요를 누르면 %1을(를) 열고, 임시 저장 파일은 나중에 "
                                             "복구할 수 있게 남겨 둡니다.")
                                  .arg(QFileInfo(args.first()).fileName()),
                              mbYes | mbNo) == idYes;
    if (recover && fRecovery->TakeOverOrphan()) {
        const QString recovery = RecoveryFileName();
        QString original;
        QFile nameFile(RecoveryNameFileName());
        if (nameFile.open(QIODevice::ReadOnly)) original = DecodeFileName(nameFile.readAll().trimmed());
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
    if (!args.isEmpty()) OpenGivenFile(args.first());
}
