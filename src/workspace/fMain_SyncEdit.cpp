// In-place editing of a sync cell of the list.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "app/fMsg.h"
#include "document/SAMIFile.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// Enter ends the edit as leaving does; Esc drops it. Both keys stay with the box (no window short cut takes them).
class TSyncEditKeys : public QObject {
public:
    explicit TSyncEditKeys(TFormMainSync* sync, QObject* parent) : QObject(parent), fSync(sync) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
            if (ends && e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            if (ends) {
                fSync->EndSyncEdit(key != Qt::Key_Escape);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            fSync->EndSyncEdit(true);
        }
        return QObject::eventFilter(o, e);
    }

private:
    TFormMainSync* fSync;
};

}  // namespace

void TFormMainSync::BeginSyncEdit(int row) {
    QTableView* view = fForm->UI().sgBodyList;
    if (row < 0 || row != MyStrGrid.Row()) return;
    if (!edSYNC) {
        edSYNC = new QLineEdit(view->viewport());
        edSYNC->setObjectName(QStringLiteral("edSYNC"));
        edSYNC->hide();
        edSYNC->installEventFilter(new TSyncEditKeys(this, edSYNC));
    }
    fSyncEditRow = row;
    edSYNC->setGeometry(view->visualRect(MyStrGrid.Model()->index(row, 0)));
    edSYNC->setText(MyStrGrid.Cell(0, row));
    edSYNC->selectAll();
    edSYNC->show();
    edSYNC->setFocus();
}

void TFormMainSync::EndSyncEdit(bool keep) {
    if (!edSYNC || !edSYNC->isVisible()) return;
    const int row = fSyncEditRow;
    fSyncEditRow = -1;
    const QString typed = edSYNC->text();
    if (keep && row >= 0 && row < MyStrGrid.RowCount() && typed != MyStrGrid.Cell(0, row)) {
        // A sync the document cannot hold would stop every later reading of the list (page switch, F8, save,
        // the recovery copy): it never gets into the cell. Anything else is written as typed.
        if (ReadGridSyncCell(typed) == TGridSyncCell::gcOutOfRange) {
            edSYNC->hide();
            fForm->UI().sgBodyList->setFocus();
            ShowMessageBox(GridSyncRangeMessage(typed, row + 1), mbOK, mkWarning);
            return;
        }
        MyListHist.PutNew(TListAction::laMODIFY)->Add(row, 0, MyStrGrid.Cell(0, row));
        MyStrGrid.SetCell(0, row, typed);
        fForm->SetDataModified(true, TModifiedOf::moList);
    }
    edSYNC->hide();
    fForm->UI().sgBodyList->setFocus();
}
