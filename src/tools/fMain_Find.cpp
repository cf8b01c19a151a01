// The main window's find commands: the text view's find and replace window, or the sync list's find window.
#include <QTableView>

#include "editor/SciEdit.h"
#include "tools/fFindReplace.h"
#include "tools/fGridFindReplace.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

void TFormMain::ActFindExecute() {
    if (ui.PageControl1->currentIndex() == 0) {
        TFindReplaceDialog::Open(
            this, [this] { return ui.CaptionEdit; }, false);
        return;
    }
    TStrGrid& grid = Sync().Grid();
    TGridFindTarget target;
    target.Grid = grid.Model();
    target.CurrentRow = [&grid] { return grid.Row(); };
    // As a click on the row: the list's current row, the edit panel and the status bar follow it.
    target.SelectRow = [&grid](int row) {
        grid.SetRow(row);
        if (QTableView* view = grid.View()) view->scrollTo(view->currentIndex());
    };
    TGridFindReplaceDialog::Open(this, std::move(target));
}

void TFormMain::ActReplaceExecute() {
    // The sync list has no replace.
    if (ui.PageControl1->currentIndex() != 0) return;
    TFindReplaceDialog::Open(
        this, [this] { return ui.CaptionEdit; }, true);
}
