// Builds the main window's widgets: left column (caption style, video, slider, status strip, play rows,
// registered values), the two pages on the right, the language box beside the menu bar, the status bar.
#include "workspace/fMainUI.h"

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
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/SciEdit.h"
#include "workspace/SyncListModel.h"

namespace {

QLabel* StripLabel(const QString& text, QWidget* parent, const char* colour = "#d0d0d0") {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return l;
}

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

    // Language box beside the menu bar.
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

    Splitter = new QSplitter(Qt::Horizontal, window);
    Splitter->setChildrenCollapsible(false);

    // ---- Left column ----
    pnlLeft = new QWidget(Splitter);
    pnlLeft->setMinimumWidth(380);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(2);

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

    pnlMovieView = new QWidget(pnlLeft);
    pnlMovieView->setObjectName(QStringLiteral("pnlMovieView"));
    pnlMovieView->setAutoFillBackground(true);
    pnlMovieView->setStyleSheet(QStringLiteral("#pnlMovieView { background: black; }"));
    pnlMovieView->setMinimumHeight(160);
    VideoHost = new QVBoxLayout(pnlMovieView);
    VideoHost->setContentsMargins(0, 0, 0, 0);
    VideoWindow = new QWidget(pnlMovieView);
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    VideoHost->addWidget(VideoWindow);
    left->addWidget(pnlMovieView, 1);

    DSTrackBar1 = new QSlider(Qt::Horizontal, pnlLeft);
    DSTrackBar1->setEnabled(false);
    left->addWidget(DSTrackBar1);

    auto* strip = new QWidget(pnlLeft);
    strip->setObjectName(QStringLiteral("StatusStrip"));
    strip->setStyleSheet(QStringLiteral("#StatusStrip { background: black; }"));
    strip->setAutoFillBackground(true);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 6, 2);
    LblPlayStatus = StripLabel(QString(), strip, "#40ff40");
    stripLayout->addWidget(LblPlayStatus);
    stripLayout->addStretch(1);
    stripLayout->addWidget(StripLabel(QStringLiteral("VOL"), strip, "#808080"));
    LblVolume = StripLabel(QStringLiteral("100"), strip);
    stripLayout->addWidget(LblVolume);
    stripLayout->addSpacing(8);
    stripLayout->addWidget(StripLabel(QStringLiteral("자막#"), strip, "#808080"));
    LblCaptionPos = StripLabel(QString(), strip);
    stripLayout->addWidget(LblCaptionPos);
    stripLayout->addSpacing(8);
    LblCurrTime = StripLabel(QStringLiteral("00:00:00.000"), strip, "#ffffff");
    stripLayout->addWidget(LblCurrTime);
    stripLayout->addWidget(StripLabel(QStringLiteral("/"), strip, "#808080"));
    LblDuration = StripLabel(QStringLiteral("00:00:00.000"), strip);
    stripLayout->addWidget(LblDuration);
    left->addWidget(strip);

    auto* playRow = new QHBoxLayout();
    PlayToolBar = new QToolBar(pnlLeft);
    PlayToolBar->setIconSize(QSize(16, 16));
    playRow->addWidget(PlayToolBar);
    playRow->addWidget(new QLabel(QStringLiteral("현 싱크값:"), pnlLeft));
    edSyncPosition = new QLineEdit(pnlLeft);
    edSyncPosition->setReadOnly(true);
    edSyncPosition->setMaximumWidth(80);
    playRow->addWidget(edSyncPosition);
    playRow->addStretch(1);
    btnVolumeReset = SmallButton(QStringLiteral("100"), QString(), pnlLeft);
    playRow->addWidget(btnVolumeReset);
    btnMute = SmallButton(QStringLiteral("음소거"), QString(), pnlLeft);
    btnMute->setCheckable(true);
    playRow->addWidget(btnMute);
    SoundLevel = new QSlider(Qt::Horizontal, pnlLeft);
    SoundLevel->setRange(0, 10000);
    SoundLevel->setValue(10000);
    SoundLevel->setMaximumWidth(90);
    playRow->addWidget(SoundLevel);
    left->addLayout(playRow);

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

    VLE_Sync = new QTableWidget(0, 2, pnlLeft);
    VLE_Sync->setHorizontalHeaderLabels(
        {QStringLiteral("단 축 키"), QStringLiteral("설 정 값  -  (Shift +) Alt + Num 사용시 싱크값 등록됨")});
    VLE_Sync->verticalHeader()->hide();
    VLE_Sync->horizontalHeader()->setStretchLastSection(true);
    VLE_Sync->verticalHeader()->setDefaultSectionSize(18);
    VLE_Sync->setMaximumHeight(110);
    left->addWidget(VLE_Sync);

    // ---- Right: the two pages ----
    PageControl1 = new QTabWidget(Splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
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
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(4, 2, 4, 0);
    headerRow->addStretch(1);
    LblExistsHeader = new QLabel(tsBodyList);
    LblExistsHeader->setToolTip(QStringLiteral("헤더정보 존재 유무 (F9 - 헤더넣기 / Ctrl+F11 - 헤더설정)"));
    headerRow->addWidget(LblExistsHeader);
    listLayout->addLayout(headerRow);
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
    sgBodyList->setColumnWidth(0, 59);
    sgBodyList->setColumnWidth(1, 49);
    sgBodyList->setColumnWidth(2, 49);
    listLayout->addWidget(sgBodyList, 1);
    PageControl1->addTab(tsBodyList, QStringLiteral("싱크 목록 편집"));

    Splitter->addWidget(pnlLeft);
    Splitter->addWidget(PageControl1);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    window->setCentralWidget(Splitter);

    // ---- Status bar: five panels ----
    QStatusBar* bar = window->statusBar();
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    ResizeStatusPanels(window->width());
}

void TFormMainUI::ResizeStatusPanels(int windowWidth) {
    static const int kFixed[5] = {0, 80, 120, 80, 80};
    if (!StatusPanels[0]) return;
    StatusPanels[0]->setMinimumWidth(std::max(0, windowWidth - 360));
    for (int i = 1; i < 5; ++i) StatusPanels[i]->setFixedWidth(kFixed[i]);
}

void TFormMainUI::SetVideoWidget(QWidget* video) {
    if (!video || video == VideoWindow) return;
    video->setParent(pnlMovieView);
    VideoHost->replaceWidget(VideoWindow, video);
    delete VideoWindow;
    VideoWindow = video;
}
