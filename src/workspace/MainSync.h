// TFormMainSync: sync stamping (F2, F3) in the text view and the list, and the list's row commands with their
// undo history.
#pragma once

#include <functional>

#include <QString>

#include "workspace/HistoryGrid.h"
#include "workspace/SyncStamp.h"

class TFormMain;
class TPlayerControl;
class TListEditPanel;

class TFormMainSync {
public:
    TFormMainSync(TFormMain* form, TPlayerControl* player);

    // The commands into the window's registry and the list's context menu.
    void RegisterCommands();

    void ActSync() { Stamp(false); }
    void ActClearSync() { Stamp(true); }
    // Press-and-hold spotting (fMain_SyncHold.cpp): the key's press stamps as F2, its release as F3 for the caption
    // the press stamped (in the list, F2 has moved on to the next row by then).
    void InstallHoldSpot();
    void HoldPress();
    void HoldRelease();
    // Spotting has a caption to stamp: at or after the caret (text) or the current row (list), before the body ends.
    bool CaptionAhead() const;
    void ActUndo();
    // "▲ 추가" / "▼ 추가": one empty row above or below the current one, recorded as a new-row step.
    void InsertAbove();
    void InsertBelow();
    // "삭 제": the selected rows; several only after the question.
    void DeleteSelected();
    void ActRowGoDn();
    void ActRowGoUp();
    // One page of the list down or up (the page buttons, Ctrl+PgDn / Ctrl+PgUp in the text box).
    void ScrollPage(bool Down);
    // "반 영": the edit panel into the current row, as one modify step. FromControl: a button, key or box of the
    // panel (the preview follows the text).
    void Apply(bool FromControl = true);
    // The edit panel's typed text into the current row as "반 영" does, when it differs: the list's step before a
    // row change, an insert, and before the list goes into the document. repaintPreview: asked for by a control.
    void CommitPanel(bool repaintPreview = false);
    void ApplyFromKey() {
        if (OnListPage()) Apply(true);
    }
    // The edit panel shows the row: language, ID, text and preview.
    void RefreshPanel(int row);
    TListEditPanel* EditPanel() const { return fPanel; }
    // In-place sync editing: the box over the current row's sync cell; leaving it (or Enter) writes it as one
    // modify step, Esc drops it.
    void BeginSyncEdit(int row);
    void EndSyncEdit(bool keep);
    class QLineEdit* SyncEditBox() const {
        return edSYNC;
    }

    // Playback-linked navigation (fMain_SyncNav.cpp).
    void ActCTRLJ();
    void ActSHIFTCTRLJ();
    void ActCTRLG();
    void ActUP() { SyncStep(true); }
    void ActDown() { SyncStep(false); }
    void ActLastSync();
    // The auto-scroll button: while on, the editor is read-only and the view follows the playing caption.
    void ToggleAutoScroll();
    bool Following() const;
    int GetSmiCurrSync() const;
    void SelTextSyncLine(int CurrPos, const QString& lang, bool DoSelect);
    void SelTextLine(int n, bool DoLineSelect);

    TGridHistory& History() { return MyListHist; }
    TStrGrid& Grid() { return MyStrGrid; }
    // Where the last stamp's value came from: the position read first in the key handler, and the value written.
    int LastPosition() const { return fLastPos; }
    int LastStamp() const { return fLastStamp; }
    // Moves a stamp before it is written (the audio lane's snapping); unset: stamps stay as read.
    std::function<int(int t, bool clear)> AdjustStamp;

private:
    void Stamp(bool clear);
    bool StampText(bool clear, int t, const QString& lang);  // false: nothing written
    void StampList(bool clear, int t, const QString& lang);
    void InsertRowAt(int row);
    void SetCurLineMiddle();
    void SyncStep(bool up);
    int EditLineHeight(int line) const;
    void ShowRow(int row);
    bool OnListPage() const;
    void FillPanelBoxes();
    void InstallPanel();
    void InstallTimeConversion();
    void PaintPreview();

    TFormMain* fForm;
    TPlayerControl* fPlayer;
    TGridHistory MyListHist;
    TStrGrid MyStrGrid;
    int fLastPos = -1, fLastStamp = -1;
    int fLastListRow = -1;  // the row the last F2 in the list wrote
    int fHoldRow = -1;      // the list row of a held spotting key, -1 in the text or while none is held
    bool fHoldRefused = false;  // the held key found no caption: its release stamps nothing
    TListEditPanel* fPanel = nullptr;
    bool fSuppress = false;
    class QLineEdit* edSYNC = nullptr;
    int fSyncEditRow = -1;

public:
    class QLineEdit* edSyncInput = nullptr;  // "시간변환" input, at most 12 characters
    class QLineEdit* edSyncView = nullptr;   // its read-only answer
    void ConvertTime();                      // the window fills the panel: not a change of the user
};
