// The sync list's edit panel: showing a row, applying the panel to it, the preview.
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "app/Env.h"
#include "media/PlayerControl.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"
#include "workspace/fMainLogic.h"

// Refills the language and ID boxes from the document's LangKind and IDKind. fSuppress keeps the
// index changes caused by clear and addItems from running Apply. The earlier value is restored, so
// a caller that already suppressed stays suppressed.
void TFormMainSync::FillPanelBoxes() {
    const TSAMIFile& doc = fForm->Document();
    const bool was = fSuppress;
    fSuppress = true;
    fPanel->cbEditLang->clear();
    fPanel->cbEditLang->addItems(doc.LangKind.ToStringList());
    fPanel->cbEditID->clear();
    fPanel->cbEditID->addItems(doc.IDKind.ToStringList());
    fSuppress = was;
}

void TFormMainSync::RefreshPanel(int row) {
    // A call with no panel or with a row outside the grid does nothing.
    if (!fPanel || row < 0 || row >= MyStrGrid.RowCount()) return;
    const bool was = fSuppress;
    fSuppress = true;
    // findText returns -1 for a value not in the box, which leaves it showing nothing. Apply later
    // reads that as an empty string. The match ignores letter case.
    fPanel->cbEditLang->setCurrentIndex(fPanel->cbEditLang->findText(MyStrGrid.Cell(1, row), Qt::MatchFixedString));
    fPanel->cbEditID->setCurrentIndex(fPanel->cbEditID->findText(MyStrGrid.Cell(2, row), Qt::MatchFixedString));
    fPanel->SetText(MyStrGrid.Cell(3, row));
    fSuppress = was;
    // The preview is drawn from the new text after suppression is lifted.
    PaintPreview();
}

void TFormMainSync::PaintPreview() {
    QLabel* img = fPanel->imgPreview;
    // A label without a laid-out size has nothing to draw into.
    if (img->width() <= 0 || img->height() <= 0) return;
    QImage bmp(img->size(), QImage::Format_ARGB32_Premultiplied);
    bmp.fill(Qt::black);
    // The player draws the panel's text onto the black image the way the document would show it as
    // a caption.
    fPlayer->PaintCaptionPreview(bmp, fForm->Document().CaptionViewText(fPanel->Text()));
    img->setPixmap(QPixmap::fromImage(bmp));
}

// The list is marked modified even when nothing changes and when there is no current row.
void TFormMainSync::Apply(bool FromControl) {
    fForm->SetDataModified(true, TModifiedOf::moList);
    const int r = MyStrGrid.Row();
    if (r < 0) return;
    auto job = std::make_unique<TGridUndoJob>(TListAction::laMODIFY);
    // An empty sync cell gets the "<TEXT>" value, with an empty old value recorded for undo.
    if (MyStrGrid.Cell(0, r).isEmpty()) {
        job->Add(r, 0, QString());
        MyStrGrid.SetCell(0, r, QStringLiteral("<TEXT>"));
    }
    const QString lang = fPanel->cbEditLang->currentIndex() >= 0 ? fPanel->cbEditLang->currentText() : QString();
    const QString id = fPanel->cbEditID->currentIndex() >= 0 ? fPanel->cbEditID->currentText() : QString();
    const QString text = fPanel->Text();
    // Each cell is written only when job->Add accepts the new value against the old one.
    if (job->Add(r, 1, lang, MyStrGrid.Cell(1, r))) MyStrGrid.SetCell(1, r, lang);
    if (job->Add(r, 2, id, MyStrGrid.Cell(2, r))) MyStrGrid.SetCell(2, r, id);
    if (job->Add(r, 3, text, MyStrGrid.Cell(3, r))) {
        MyStrGrid.SetCell(3, r, text);
        // The preview is repainted only for a control-driven apply whose text cell changed.
        if (FromControl) PaintPreview();
    }
    // An apply that changed nothing leaves no history entry.
    if (job->Count() > 0) MyListHist.Put(std::move(job));
}

void TFormMainSync::CommitPanel(bool repaintPreview) {
    const int r = MyStrGrid.Row();
    // Runs only when the text cell differs from the box. A change to the language or ID alone is
    // not applied here.
    if (fPanel && r >= 0 && MyStrGrid.Cell(3, r) != fPanel->Text()) Apply(repaintPreview);
}

void TFormMainSync::InstallPanel() {
    TFormMain* form = fForm;
    auto* layout = qobject_cast<QBoxLayout*>(form->UI().tsBodyList->layout());
    fPanel = new TListEditPanel(form->UI().tsBodyList);
    if (layout) layout->insertWidget(0, fPanel);
    fPanel->AddToToolRow(form->UI().LblExistsHeader);
    // The height comes from W_SPLIT2, or 88 when there is no ini file, passed through
    // ListTextHeight. The text box and preview get the same height so they line up.
    const int height = ListTextHeight(MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::W_SPLIT2) : 88);
    fPanel->edEditText->setFixedHeight(height);
    fPanel->imgPreview->setFixedHeight(height);
    QObject::connect(fPanel->btnApply, &QPushButton::clicked, form, [this] { Apply(true); });
    QObject::connect(fPanel->btnDelete, &QPushButton::clicked, form, [this] { DeleteSelected(); });
    QObject::connect(fPanel->btnAddUp, &QPushButton::clicked, form, [this] { InsertAbove(); });
    QObject::connect(fPanel->btnAddDn, &QPushButton::clicked, form, [this] { InsertBelow(); });
    // A language choice applies at once, except while fSuppress marks a refill done by code.
    QObject::connect(fPanel->cbEditLang, &QComboBox::currentIndexChanged, form, [this](int) {
        if (!fSuppress) Apply(true);
    });
    QObject::connect(fPanel, &TListEditPanel::PreviewResized, form, [this] { PaintPreview(); });
    QObject::connect(fPanel->btnSync, &QToolButton::clicked, form, [this] { ActSync(); });
    QObject::connect(fPanel->btnClearSync, &QToolButton::clicked, form, [this] { ActClearSync(); });
    // Focus moves to the grid before undoing, so the undo acts on the list.
    QObject::connect(fPanel->btnUndo, &QToolButton::clicked, form, [this] {
        fForm->UI().sgBodyList->setFocus();
        ActUndo();
    });
    QObject::connect(fPanel->btnRowDn, &QToolButton::clicked, form, [this] { ActRowGoDn(); });
    QObject::connect(fPanel->btnRowUp, &QToolButton::clicked, form, [this] { ActRowGoUp(); });
    QObject::connect(fPanel->btnPageDn, &QToolButton::clicked, form, [this] { ScrollPage(true); });
    QObject::connect(fPanel->btnPageUp, &QToolButton::clicked, form, [this] { ScrollPage(false); });
    QObject::connect(fPanel, &TListEditPanel::PageRequested, form, [this](bool down) { ScrollPage(down); });
    // A double click inside the sync cell of the current row edits it in place.
    QObject::connect(form->UI().sgBodyList, &QAbstractItemView::doubleClicked, form, [this](const QModelIndex& i) {
        // Only column 0, the sync cell, starts an in-place edit.
        if (i.isValid() && i.column() == 0) BeginSyncEdit(i.row());
    });
    QObject::connect(form->UI().sgBodyList->selectionModel(), &QItemSelectionModel::currentRowChanged, form,
                     [this](const QModelIndex& current) {
                         if (current.isValid()) RefreshPanel(current.row());
                     });
}

void TFormMainSync::ScrollPage(bool Down) {
    QTableView* view = fForm->UI().sgBodyList;
    const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
    // A page is the number of visible rows minus one, and at least 1. For example, a 300 px
    // viewport with 20 px rows gives 14 rows.
    const int page = std::max(1, view->viewport()->height() / rowHeight - 1);
    // No current row (-1) counts as row 0, and the target is clamped to the grid's rows.
    const int row = std::clamp(std::max(0, MyStrGrid.Row()) + (Down ? page : -page), 0, MyStrGrid.RowCount() - 1);
    ShowRow(row);
}
