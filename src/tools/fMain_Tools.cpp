// The main window's settings window and sync tool window commands, and the sync operations the tool runs.
#include <QApplication>
#include <QTabWidget>
#include <QTableView>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/ColorTable.h"
#include "document/Errors.h"
#include "document/RegExpr.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "tools/fSetting.h"
#include "tools/fSyncTool.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSpell.h"
#include "workspace/MainSync.h"
#include "workspace/MainWave.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

constexpr int kListPage = 1;

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The window seen through what the sync tool needs of it.
class TMainSyncToolHost : public ISyncToolHost {
public:
    explicit TMainSyncToolHost(TFormMain* form) : fForm(form) {}
    bool TrySyncShift(int64_t start, int64_t end, int32_t adjust) override {
        return fForm->TrySyncShift(start, end, adjust);
    }
    bool TrialShiftActive() const override { return fForm->TrialShiftActive(); }
    void DiscardTrialShift() override { fForm->DiscardTrialShift(); }
    void ChangeSyncValue(int64_t start, int64_t end, int32_t adjust) override {
        fForm->ChangeSyncValue(start, end, adjust);
    }
    void ChangeSyncRate(int64_t start, int64_t end, int64_t newStart, int64_t newEnd) override {
        fForm->ChangeSyncRate(start, end, newStart, newEnd);
    }
    void ChangeFrameRate(int64_t start, int64_t end, double destRate, double srcRate) override {
        fForm->ChangeFrameRate(start, end, destRate, srcRate);
    }

private:
    TFormMain* fForm;
};

const QString kNothingToChange = QStringLiteral(" 수정할 내용이 없습니다.");

// Scrolls the text view so that the caret's line is in the middle.
void CentreCaretLine(TSciEdit* e) {
    const int32_t pos = e->GetCurrentPos();
    const int h = std::max(1, int(e->DirectCall(QsciScintillaBase::SCI_TEXTHEIGHT, e->LineFromPosition(pos))));
    const int y = e->PointYFromPosition(pos);
    e->LineScroll(0, y / h - e->viewport()->height() / h / 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Settings window

void TFormMain::ActSettingExecute() {
    TFormSetting form(this);
    if (form.exec() == QDialog::Accepted) ApplySettings();
}

void TFormMain::ApplySettings() {
    if (!MyEnv || !MyEnv->IniFile) return;
    const TIniStore& ini = *MyEnv->IniFile;
    ApplyRemapShortCuts();
    // A remapped key may be one the text view would otherwise take for itself.
    ReleaseEditorKeys();
    UpdateCaption();
    if (fSpell) fSpell->ApplySettings();

    // A new font is no edit of the document.
    TSciEdit* e = ui.CaptionEdit;
    const bool modified = e->GetModified();
    ApplyEditorFont();
    if (!modified) e->SetModified(false);

    TPlayerControl& player = fMedia->Player();
    TCaptionText& caption = player.Caption();
    const int32_t outline = MyEnv->ColorTable ? MyEnv->ColorTable->ToColor(ini.Read(cfg::OUTLINE_COLOR))
                                              : ProcessColorTable().ToColor(ini.Read(cfg::OUTLINE_COLOR));
    caption.OutLineColor = QColor(outline & 0xFF, (outline >> 8) & 0xFF, (outline >> 16) & 0xFF);

    TMediaPanel* panel = fMedia->Panel();
    const bool top = ini.ReadBool(cfg::CAPTION_VIEW_POS);
    if (top && caption.Align == TCaptionAlign::alBottom) {
        caption.Align = TCaptionAlign::alTop;
        caption.Layout = TCaptionLayout::tlCenter;
        panel->DockAlterWindow(true);
    } else if (!top && caption.Align == TCaptionAlign::alTop) {
        caption.Align = TCaptionAlign::alBottom;
        caption.Layout = TCaptionLayout::tlCenter;
        panel->DockAlterWindow(false);
    }
    player.SetAlterWindowMode(ini.ReadInteger(cfg::USE_ALTER_WINDOW) == 1, false);
    if (ini.ReadInteger(cfg::ASPECT_RATIO) == 1)
        player.ActStretched();
    else
        player.ActLetterBox();
    caption.Refresh();

    if (TFormMainWave* wave = Wave()) {
        wave->SetLaneWanted(ini.ReadBool(cfg::WAVE_LANE));
        if (TWaveLane* lane = wave->Lane()) lane->SetSpanMs(ini.ReadInteger(cfg::WAVE_SPAN));
        wave->RebuildShots();  // the sensitivity may have changed
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sync tool window

void TFormMain::ActSyncToolExecute() {
    if (!fSyncTool) {
        fSyncToolHost = std::make_unique<TMainSyncToolHost>(this);
        fSyncTool = new TFormSyncTool(fSyncToolHost.get(), this);
    }
    fSyncTool->show();
    fSyncTool->raise();
    fSyncTool->activateWindow();
}

bool TFormMain::TrySyncShift(int64_t start, int64_t end, int32_t adjust) {
    if (!SAMI.SyncAdjust(start, end, adjust)) return false;
    fTrialShift = true;
    // The overlay follows the document; the views and the modified marks stay as they are.
    if (OnDocumentChanged) OnDocumentChanged();
    return true;
}

void TFormMain::DiscardTrialShift() {
    if (!fTrialShift) return;
    fTrialShift = false;
    try {
        // From the view the trial was made on: a page switch calls this before the window knows the new page.
        CommitView(fActivePage, TCommitMode::cmAll, 0);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

namespace {

// The sync value of a text line that is a sync tag, or -1.
int64_t SyncOfLine(const QString& line) {
    static const QString pattern = QStringLiteral("<SYNC[ \\t]*START[ \\t]*=[ \\t]*([-+]?[0-9]+)([^0-9].*|)$");
    TRegExpr re(pattern);
    if (!re.Exec(line)) return -1;
    bool ok = false;
    const qint64 v = re.Match(1).toLongLong(&ok);
    return ok ? v : -1;
}

}  // namespace

void TFormMain::RunSyncChange(const std::function<bool()>& change,
                              const std::function<int32_t(int32_t caret)>& placeCaret) {
    TBusyCursor busy;
    try {
        CommitView(ui.PageControl1->currentIndex(), TCommitMode::cmChanged, 0);
        if (!change()) {
            ShowMessageBox(kNothingToChange, mbOK, mkInformation);
            return;
        }
        if (ui.PageControl1->currentIndex() == kListPage) {
            RefillListKeepingRow();
            // Steps recorded against the old values would undo into nonsense.
            fSync->History().Clear();
            ui.sgBodyList->scrollTo(ui.sgBodyList->currentIndex(), QAbstractItemView::PositionAtCenter);
        } else {
            TSciEdit* e = ui.CaptionEdit;
            const int32_t caret = e->GetCurrentPos();
            // The text view shows the document again (its own unapplied edits are already in it), as one step of
            // its undo history: the typing before it stays undoable.
            const bool editModified = MyModified.ModifiedEdit();
            RewriteEditorAsStep();
            fEditorDocSteps = true;
            e->GotoPos(std::clamp(placeCaret(caret), 0, int32_t(e->GetTextBytes().size())));
            CentreCaretLine(e);
            SetDataModified(editModified, TModifiedOf::moEdit);
        }
        if (OnDocumentChanged) OnDocumentChanged();
        SetDataModified(true, TModifiedOf::moSAMI);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TFormMain::ChangeSyncValue(int64_t start, int64_t end, int32_t adjust) {
    RunSyncChange([&] { return SAMI.SyncAdjust(start, end, adjust); },
                  [&](int32_t caret) {
                      if (start <= 0) return caret;
                      // The caret goes to the last sync at or before the range's start.
                      TSciEdit* e = ui.CaptionEdit;
                      for (int line = e->GetLineCount() - 1; line >= 0; --line) {
                          const int64_t v = SyncOfLine(e->Lines().Get(line));
                          if (v > 0 && v <= start) return e->PositionFromLine(line);
                      }
                      return int32_t(0);
                  });
}

void TFormMain::ChangeSyncRate(int64_t start, int64_t end, int64_t newStart, int64_t newEnd) {
    RunSyncChange([&] { return SAMI.SyncAdjust(start, newStart, end, newEnd, true); },
                  [](int32_t) { return int32_t(0); });
}

void TFormMain::ChangeFrameRate(int64_t start, int64_t end, double destRate, double srcRate) {
    // The tool refuses rates that are not positive numbers; with them the document would not change either.
    RunSyncChange([&] { return SAMI.SyncAdjust(start, end, srcRate, destRate); }, [](int32_t) { return int32_t(0); });
}
