// Builds the main window's widgets: left column (caption style, video, slider, status strip, play rows,
// registered values), the two pages on the right, the language box beside the menu bar, the status bar.
#include "workspace/fMainUI.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/VideoWindow.h"
#include "workspace/SyncListModel.h"

namespace {

QToolButton* SmallButton(const QString& text, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

void TFormMainUI::Setup(QMainWindow* window) {
    window->setMinimumSize(600, 400);
    BuildTopRow(window);
    Splitter = new QSplitter(Qt::Horizontal, window);
    Splitter->setChildrenCollapsible(false);
    BuildLeftColumn();
    BuildPages();
    Splitter->addWidget(pnlLeft);
    Splitter->addWidget(PageControl1);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    window->setCentralWidget(Splitter);
    BuildStatusBar(window);
}

void TFormMainUI::BuildTopRow(QMainWindow* window) {
    // The language box beside the menu bar.
    auto* corner = new QWidget(window);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(8, 0, 4, 0);
    cornerLayout->addWidget(new QLabel(QStringLiteral("언어선택"), corner));
    cmbLangKind = new QComboBox(corner);
    cmbLangKind->setObjectName(QStringLiteral("cmbLangKind"));
    cmbLangKind->setToolTip(QStringLiteral("재생 및 싱크 삽입 언어"));
    cmbLangKind->setMinimumWidth(90);
    cornerLayout->addWidget(cmbLangKind);
    window->menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
}

void TFormMainUI::BuildLeftColumn() {
    pnlLeft = new QWidget(Splitter);
    pnlLeft->setMinimumWidth(380);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(2);
    BuildCaptionStyleBar(left);
    // The media panel (video, slider, status strip, position and volume row) comes in here: SetMediaPanel.
    PlayToolBar = new QToolBar(pnlLeft);
    PlayToolBar->setIconSize(QSize(16, 16));
    PlayToolBar->hide();  // until the media panel gives it its row
    BuildSyncRow(left);
    VLE_Sync = new QTableWidget(0, 2, pnlLeft);
    VLE_Sync->setHorizontalHeaderLabels(
        {QStringLiteral("단 축 키"), QStringLiteral("설 정 값  -  (Shift +) Alt + Num 사용시 싱크값 등록됨")});
    VLE_Sync->verticalHeader()->hide();
    VLE_Sync->horizontalHeader()->setStretchLastSection(true);
    VLE_Sync->verticalHeader()->setDefaultSectionSize(18);
    VLE_Sync->setMaximumHeight(110);
    left->addWidget(VLE_Sync);
}

void TFormMainUI::BuildCaptionStyleBar(QVBoxLayout* left) {
    auto* styleBar = new QHBoxLayout();
    styleBar->addWidget(new QLabel(QStringLiteral("자막글꼴"), pnlLeft));
    cbCaptionFont = new QFontComboBox(pnlLeft);
    cbCaptionFont->setMinimumWidth(100);
    styleBar->addWidget(cbCaptionFont, 1);
    cbCaptionSize = new QComboBox(pnlLeft);
    for (const char* s : {"8",  "9",  "10", "11", "12", "14", "16", "18", "20", "22", "24",
                          "26", "28", "30", "32", "34", "36", "38", "40", "44", "48"})
        cbCaptionSize->addItem(QLatin1String(s));
    styleBar->addWidget(cbCaptionSize);
    cbCaptionWeight = new QComboBox(pnlLeft);
    cbCaptionWeight->addItems({QStringLiteral("보통"), QStringLiteral("굵게")});
    styleBar->addWidget(cbCaptionWeight);
    cbCaptionColor = new QComboBox(pnlLeft);
    cbCaptionColor->setMinimumWidth(60);
    styleBar->addWidget(cbCaptionColor);
    left->addLayout(styleBar);
}

void TFormMainUI::BuildSyncRow(QVBoxLayout* left) {
    auto* syncRow = new QHBoxLayout();
    btnSyncHelp = SmallButton(QStringLiteral("?"), QString(), pnlLeft);
    syncRow->addWidget(btnSyncHelp);
    ckAddSync = new QCheckBox(pnlLeft);
    ckAddSync->setToolTip(QStringLiteral("싱크태그 무조건 추가"));
    ckAddSync->setChecked(true);
    syncRow->addWidget(ckAddSync);
    ckStopAfterSync = new QCheckBox(pnlLeft);
    ckStopAfterSync->setToolTip(QStringLiteral("싱크태그 입력 후 위치 유지"));
    syncRow->addWidget(ckStopAfterSync);
    btnAutoScroll = SmallButton(QStringLiteral("↧"), QStringLiteral("자막 자동 스크롤"), pnlLeft);
    btnAutoScroll->setCheckable(true);
    syncRow->addWidget(btnAutoScroll);
    syncRow->addStretch(1);
    JvTransLED1 = new QLabel(pnlLeft);
    JvTransLED1->setFixedSize(14, 14);
    JvTransLED1->setStyleSheet(QStringLiteral("background: #404040; border-radius: 7px;"));
    JvTransLED1->setContextMenuPolicy(Qt::CustomContextMenu);
    syncRow->addWidget(JvTransLED1);
    SyncToolBar = new QToolBar(pnlLeft);
    SyncToolBar->setIconSize(QSize(16, 16));
    syncRow->addWidget(SyncToolBar);
    left->addLayout(syncRow);
}

void TFormMainUI::BuildPages() {
    PageControl1 = new QTabWidget(Splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both page tabs stay in sight: the pages' least width includes the whole tab row.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    tsRawText = new QWidget(PageControl1);
    auto* rawLayout = new QVBoxLayout(tsRawText);
    rawLayout->setContentsMargins(0, 0, 0, 0);
    CaptionEdit = new TSciEdit(tsRawText);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    rawLayout->addWidget(CaptionEdit);
    PageControl1->addTab(tsRawText, QStringLiteral("원본 자막 편집"));

    tsBodyList = new QWidget(PageControl1);
    auto* listLayout = new QVBoxLayout(tsBodyList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    // The header label sits at the end of the edit panel's button row (TFormMainSync puts the panel above the list).
    LblExistsHeader = new QLabel(tsBodyList);
    LblExistsHeader->setToolTip(QStringLiteral("헤더정보 존재 유무 (F9 - 헤더넣기 / Ctrl+F11 - 헤더설정)"));
    BodyModel = new TSyncListModel(tsBodyList);
    sgBodyList = new QTableView(tsBodyList);
    sgBodyList->setObjectName(QStringLiteral("sgBodyList"));
    sgBodyList->setModel(BodyModel);
    sgBodyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgBodyList->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgBodyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgBodyList->setWordWrap(false);
    sgBodyList->setCornerButtonEnabled(false);
    sgBodyList->verticalHeader()->hide();
    // Fixed row heights keep a list of a hundred thousand rows as quick as a short one.
    sgBodyList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgBodyList->verticalHeader()->setDefaultSectionSize(17);
    sgBodyList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgBodyList->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for an eight-digit sync (over 27 hours) in the list's own font, never narrower than 59.
    const int syncWidth = sgBodyList->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 14;
    sgBodyList->setColumnWidth(0, std::max(59, syncWidth));
    sgBodyList->setColumnWidth(1, 49);
    sgBodyList->setColumnWidth(2, 49);
    listLayout->addWidget(sgBodyList, 1);
    PageControl1->addTab(tsBodyList, QStringLiteral("싱크 목록 편집"));
}

void TFormMainUI::BuildStatusBar(QMainWindow* window) {
    QStatusBar* bar = window->statusBar();
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    // The first panel takes what the others leave; a long file name is cut, never pushing the others away.
    StatusPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ResizeStatusPanels();
}

void TFormMainUI::SetMediaPanel(TMediaPanel* panel) {
    auto* left = qobject_cast<QVBoxLayout*>(pnlLeft->layout());
    panel->setParent(pnlLeft);
    left->insertWidget(1, panel, 1);
    // The play tool bar opens the panel's position and volume row.
    auto* root = qobject_cast<QBoxLayout*>(panel->layout());
    if (auto* row = root ? qobject_cast<QBoxLayout*>(root->itemAt(root->count() - 1)->layout()) : nullptr) {
        row->insertWidget(0, PlayToolBar);
        PlayToolBar->show();
    }
    pnlMovieView = panel->pnlMovieView;
    VideoWindow = panel->VideoWindow;
    DSTrackBar1 = panel->DSTrackBar1;
    LblPlayStatus = panel->LblPlayStatus;
    LblVolume = panel->LblVolume;
    LblCaptionPos = panel->LblCaptionPos;
    LblCurrTime = panel->LblCurrTime;
    LblDuration = panel->LblDuration;
    edSyncPosition = panel->edSyncPosition;
    btnVolumeReset = panel->btnVolumeReset;
    btnMute = panel->btnMute;
    SoundLevel = panel->SoundLevel;
}

void TFormMainUI::HoldMinimumSize(QMainWindow* window) {
    // The smallest window in which nothing overlaps: every menu beside the corner boxes, the left column and the
    // pages side by side at their least, the status panels in a row. Never below 600 by 400.
    QMenuBar* menu = window->menuBar();
    QStyle* style = menu->style();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, menu);
    int menuWidth = 2 * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, menu) +
                         style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, menu)) +
                    8;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible()) continue;
        // As the menu bar measures its items (it shows those that do not fit behind an extension button).
        QStyleOptionMenuItem opt;
        opt.initFrom(menu);
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.text = a->text();
        const QSize text = menu->fontMetrics().size(Qt::TextShowMnemonic, a->text());
        menuWidth += style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, menu).width() + spacing;
    }
    if (QWidget* corner = menu->cornerWidget(Qt::TopRightCorner)) menuWidth += corner->sizeHint().width();
    const QSize central = Splitter->minimumSizeHint();
    QStatusBar* bar = window->statusBar();
    int statusWidth = 120;  // room for the first panel
    for (int i = 1; i < 5; ++i) statusWidth += StatusPanels[i]->width() + 8;
    statusWidth += bar->style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, bar) + 8;
    const int width = std::max({600, menuWidth, central.width(), statusWidth});
    const int height = std::max(400, menu->sizeHint().height() + central.height() + bar->sizeHint().height());
    window->setMinimumSize(width, height);
}

void TFormMainUI::ResizeStatusPanels() {
    static const int kFixed[5] = {0, 80, 120, 80, 80};
    if (!StatusPanels[0]) return;
    // The first panel stretches over what the bar leaves (the window's width less 360 and the bar's own
    // margins); a fixed width would push the others over the edge or under each other.
    for (int i = 1; i < 5; ++i) StatusPanels[i]->setFixedWidth(kFixed[i]);
}
