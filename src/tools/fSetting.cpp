// The settings window: four pages of fields bound to rows of the settings table, read first and stored together.
#include "tools/fSetting.h"
#include "tools/fReactionTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Env.h"
#include "app/Settings.h"
#include "app/KeyText.h"
#include "app/VelHotKey.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/ColorTable.h"
#include "document/Errors.h"
#include "document/SpellCheck.h"
#include "document/uTimeCode.h"

namespace {

// Identifier and display name for each colour the colour lists offer, in list order. ColorBoxItems
// exposes the table, and ColorBox resolves each identifier through IdentToColor.
constexpr TColorBoxItem kColorBoxItems[] = {
    {"clBlack", "Black"},
    {"clMaroon", "Maroon"},
    {"clGreen", "Green"},
    {"clOlive", "Olive"},
    {"clNavy", "Navy"},
    {"clPurple", "Purple"},
    {"clTeal", "Teal"},
    {"clGray", "Gray"},
    {"clSilver", "Silver"},
    {"clRed", "Red"},
    {"clLime", "Lime"},
    {"clYellow", "Yellow"},
    {"clBlue", "Blue"},
    {"clFuchsia", "Fuchsia"},
    {"clAqua", "Aqua"},
    {"clWhite", "White"},
    {"clMoneyGreen", "Money green"},
    {"clSkyBlue", "Sky blue"},
    {"clCream", "Cream"},
    {"clMedGray", "Medium gray"},
    {"clScrollBar", "Scrollbar"},
    {"clBackground", "Desktop background"},
    {"clActiveCaption", "Active window title bar"},
    {"clInactiveCaption", "Inactive window title bar"},
    {"clMenu", "Menu background"},
    {"clWindow", "Window background"},
    {"clWindowFrame", "Window frame"},
    {"clMenuText", "Menu text"},
    {"clWindowText", "Window text"},
    {"clCaptionText", "Active window title bar text"},
    {"clActiveBorder", "Active window border"},
    {"clInactiveBorder", "Inactive window border"},
    {"clAppWorkSpace", "Application workspace"},
    {"clHighlight", "Selection background"},
    {"clHighlightText", "Selection text"},
    {"clBtnFace", "Button face"},
    {"clBtnShadow", "Button shadow"},
    {"clGrayText", "Gray text"},
    {"clBtnText", "Button text"},
    {"clInactiveCaptionText", "Inactive window title bar text"},
    {"clBtnHighlight", "Button highlight"},
    {"cl3DDkShadow", "Dark shadow 3D elements"},
    {"cl3DLight", "Highlight 3D elements"},
    {"clInfoText", "Tooltip text"},
    {"clInfoBk", "Tooltip background"},
};

// Text for the preview panel, which UpdateSample draws in the chosen font and colours.
const QString kSampleText = QStringLiteral("<SYNC Start=3000><P Class=CC>안녕 Hello 12345");

// The value from ColorToRGB is unpacked with the low byte as red, the next as green and the third
// as blue. Example: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor QtColor(int32_t color) {
    const int32_t rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// A colour of the settings: an identifier without "cl", else any colour text the platform reads.
bool ColorOfSetting(const QString& text, int32_t& color) {
    // "cl" is put in front first, so a stored "Red" resolves as "clRed". Any other text goes to
    // StringToColor, and its ECalvettaError becomes false. Callers set color to a fallback before
    // the call.
    if (IdentToColor(QStringLiteral("cl") + text, color)) return true;
    try {
        color = StringToColor(text);
        return true;
    } catch (const ECalvettaError&) {
        return false;
    }
}

// The text is escaped for HTML, and its spaces become &nbsp; so that rich text neither collapses
// runs of spaces nor wraps at them.
QLabel* NoteLine(const QString& blueText) {
    auto* l = new QLabel(QStringLiteral("<span style=\"color:red\">※</span> <span style=\"color:blue\">%1</span>")
                             .arg(blueText.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    l->setTextFormat(Qt::RichText);
    return l;
}

// What a setting does on this system, where its name speaks of another one.
QLabel* SystemNote(const QString& text) {
    // A grey, wrapping label that explains how a setting behaves on this system.
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #555555;"));
    return l;
}

// A right-aligned field of fixed width; Btn_OKClick parses its text with ReadField.
QLineEdit* NumberEdit(int width) {
    auto* e = new QLineEdit;
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The group box takes ownership of the layout, and the margins are set before the layout is handed
// over.
QGroupBox* Group(const QString& caption, QLayout* content) {
    auto* g = new QGroupBox(caption);
    content->setContentsMargins(6, 2, 6, 4);
    content->setSpacing(4);
    g->setLayout(content);
    return g;
}

// Lays the widgets out from left to right. The trailing stretch keeps them packed to the left,
// unless stretch is false, in which case they share the whole width.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    if (stretch) h->addStretch(1);
    return h;
}

// One entry per table item, each with a 14×14 swatch outlined at its edge (drawRect from 0 to 13).
// The temporary QPainter ends at the end of its statement, before the pixmap is turned into an
// icon. Each item's data is the colour value, which BoxColor reads and SelectBoxColor finds with
// findData.
QComboBox* ColorBox() {
    auto* box = new QComboBox;
    int n = 0;
    const TColorBoxItem* items = ColorBoxItems(n);
    for (int i = 0; i < n; ++i) {
        int32_t value = 0;
        IdentToColor(QLatin1String(items[i].Ident), value);
        QPixmap swatch(14, 14);
        swatch.fill(QtColor(value));
        QPainter(&swatch).drawRect(0, 0, 13, 13);
        box->addItem(QIcon(swatch), QLatin1String(items[i].Display), value);
    }
    return box;
}

// The hot-key fields in the order of the short cuts, with their labels.
const char* const kHotKeyLabels[12] = {"도움말",
                                       "싱크넣기",
                                       "지우기싱크",
                                       "앞으로가기",
                                       "뒤로가기",
                                       "일시정지/재생",
                                       "마지막싱크얻기",
                                       "재생창에 반영",
                                       "헤더넣기",
                                       "되돌리기",
                                       "편집창 현 싱크값에 영상 동기화",
                                       "영상 현 싱크값에 편집창 동기화"};

}  // namespace

// Every value of the window, read from the fields before anything is stored.
struct TSettingValues {
    // Integers parsed by ReadField in Btn_OKClick. Check boxes, combo boxes, text fields and hot
    // keys are not held here; StoreAll reads those straight from the widgets.
    int Min = 0, Max = 0, Delay = 0, DelayEnd = 0, AddDel = 0, DelClear = 0, AutoSaveSeconds = 0, MoveInterval = 0,
        MaxChar = 0, AlterWindowHeight = 0, WaveSpan = 0, ShotSensitivity = 0, SyncTimer = 0, SyncMargin = 0, JumpKeyTolerance = 0, LogKeepCnt = 0,
        UpdatePort = 0;
    // The fields of the timing rules page.
    int ShotZone = 0, ShotEnd = 0, MinGap = 0, ReadSpeedKo = 0, ReadSpeedEn = 0;
};

// The count is returned through the reference. The pointer refers to a static table, so it stays
// valid for the whole program.
const TColorBoxItem* ColorBoxItems(int& count) {
    count = int(std::size(kColorBoxItems));
    return kColorBoxItems;
}

// Stored levels 0 to 2 map to the same items, and 5 maps to item 3, the last entry. Any other
// value shows as item 1; example: stored 4 shows item 1.
int LogLevelItem(int stored) {
    if (stored >= 0 && stored <= 2) return stored;
    return stored == 5 ? 3 : 1;
}

// The inverse of LogLevelItem; no selection (-1) gives 1. Example of a round trip: a stored 7
// shows as item 1 and is saved back as 1, while 5 survives as 5.
int LogLevelValue(int item) {
    if (item >= 0 && item <= 2) return item;
    return item == 3 ? 5 : 1;
}

// The pages are built in tab order, and every field starts empty; FormShow fills them from the
// settings on the first show.
TFormSetting::TFormSetting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSetting"));
    setWindowTitle(QStringLiteral(" Calvetta - 설 정"));
    // A fixed frame with the system menu only; above the other windows of the program.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The window is not deleted on close. TFormMain::ActSettingExecute makes it on its own stack
    // and reads exec's result after the close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    PageControl1 = new QTabWidget;
    PageControl1->addTab(BuildBasicPage(), QStringLiteral("기본 설정"));
    PageControl1->addTab(BuildHotKeyPage(), QStringLiteral("단축키 재설정"));
    PageControl1->addTab(BuildFontPage(), QStringLiteral("편집 폰트 / 자막재생창"));
    PageControl1->addTab(BuildFilterPage(), QStringLiteral("필터 설정"));
    PageControl1->addTab(BuildAssistPage(), QStringLiteral("싱크 보조 / 기타"));
    PageControl1->addTab(BuildTimingPage(), QStringLiteral("타이밍 규칙"));
    // Must come after every Build*Page call, since it pairs the widget pointers those calls create
    // with their settings.
    BindFields();

    Btn_OK = new QPushButton(QStringLiteral("저 장"));
    Btn_Cancel = new QPushButton(QStringLiteral("닫 기"));
    // Enter in any field presses Save. Btn_OKClick's bool result is dropped by the lambda; the
    // result the caller sees is exec's.
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(6);
    main->addWidget(PageControl1, 1);
    main->addLayout(buttons);
    // The size is fixed, and it is never smaller than 484×379 even when the contents would fit in
    // less.
    setFixedSize(sizeHint().expandedTo(QSize(484, 379)));
}

// A three-column grid of group boxes; the wider groups span the first two columns.
QWidget* TFormSetting::BuildBasicPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);

    edMin = NumberEdit(52);
    edMax = NumberEdit(52);
    grid->addWidget(Group(QStringLiteral(" 싱크 구간 간격 검증 최소/최대 설정 "),
                          Row({new QLabel(QStringLiteral("MIN")), edMin, new QLabel(QStringLiteral("ms")),
                               new QLabel(QStringLiteral("MAX")), edMax, new QLabel(QStringLiteral("ms"))})),
                    0, 0, 1, 2);

    cmbLogLevel = new QComboBox;
    // The item order must match LogLevelItem and LogLevelValue: item 3 stands for a stored 5.
    cmbLogLevel->addItems({QStringLiteral("로그해지[0]"), QStringLiteral("최소작성[1]"), QStringLiteral("중간작성[2]"),
                           QStringLiteral("최대로[5]")});
    grid->addWidget(Group(QStringLiteral("로그 레벨 "), Row({cmbLogLevel})), 0, 2);

    edDelay = NumberEdit(52);
    edDelayEnd = NumberEdit(52);
    BtnReactionTest = new QPushButton(QStringLiteral("반응 시간 측정..."));
    // The reaction test writes its result into edDelay, the S field.
    connect(BtnReactionTest, &QPushButton::clicked, this, &TFormSetting::BtnReactionTestClick);
    auto* delayBox = new QVBoxLayout;
    delayBox->addLayout(Row({new QLabel(QStringLiteral("S:")), edDelay, new QLabel(QStringLiteral("E:")), edDelayEnd}));
    delayBox->addWidget(BtnReactionTest);
    grid->addWidget(Group(QStringLiteral(" 입력 조정값 (ms) "), delayBox), 1, 0);
    edAddDel = NumberEdit(52);
    grid->addWidget(Group(QStringLiteral(" 증가 감소치 "), Row({edAddDel, new QLabel(QStringLiteral("ms"))})), 1, 1);
    ckbTing = new QCheckBox(QStringLiteral("띵 ON"));
    grid->addWidget(Group(QStringLiteral(" 효과음 설정"), Row({ckbTing})), 1, 2);

    ckbCheckBR = new QCheckBox(QStringLiteral("<BR> 중복 삭제 및 추가"));
    ckbInsertNL = new QCheckBox(QStringLiteral("줄 바꿈 형식 적용"));
    grid->addWidget(Group(QStringLiteral(" 포맷 수정 ( 저장시 반영 ) "), Row({ckbCheckBR, ckbInsertNL})), 2, 0, 1, 2);
    cbAutoSave = new QCheckBox;
    edAutoSaveSeconds = NumberEdit(40);
    // The checkbox and the seconds field are separate rows of the settings. Btn_OKClick checks the
    // seconds even while the checkbox is off.
    grid->addWidget(Group(QStringLiteral(" 자동 저장 (초) "), Row({cbAutoSave, edAutoSaveSeconds})), 2, 2);

    edDelClear = NumberEdit(40);
    grid->addWidget(Group(QStringLiteral(" 클리어 삭제시 적용할 최대구간 "),
                          Row({edDelClear, new QLabel(QStringLiteral("ms  (범위 0-999)"))})),
                    3, 0, 1, 2);
    edMoveInterval = NumberEdit(52);
    grid->addWidget(Group(QStringLiteral(" 동영상 이동 시간 간격 "),
                          Row({edMoveInterval, new QLabel(QStringLiteral("ms (1000 이상)"))})),
                    3, 2);

    edMaxChar = NumberEdit(40);
    grid->addWidget(Group(QStringLiteral(" 한줄 최대 길이 "),
                          Row({edMaxChar, new QLabel(QStringLiteral("자  (영문 기준 0-999)"))})),
                    4, 0, 1, 2);
    cmbAspectRatio = new QComboBox;
    // The item index is stored as ASPECT_RATIO. ApplySettings stretches the video for 1 and
    // letterboxes it for any other value.
    cmbAspectRatio->addItems({QStringLiteral("여백남기기(기존비율)"), QStringLiteral("영상늘리기(비율조정)"),
                              QStringLiteral("영상자르기(기존비율)")});
    grid->addWidget(Group(QStringLiteral(" 화면비 설정 "), Row({cmbAspectRatio})), 4, 2);

    chkSetScrollF2 = new QCheckBox(QStringLiteral("시작 싱크(F2) 입력 시"));
    chkSetScrollF3 = new QCheckBox(QStringLiteral("지우기 싱크(F3) 입력 시"));
    grid->addWidget(Group(QStringLiteral(" 싱크 입력 시 화면 스크롤 "), Row({chkSetScrollF2, chkSetScrollF3})), 5, 0, 1,
                    2);
    chkCheckUpdate = new QCheckBox(QStringLiteral("검사 활성화"));
    grid->addWidget(Group(QStringLiteral(" 업데이트 검사 "), Row({chkCheckUpdate})), 5, 2);
    // The empty row 6 takes the spare height, so the groups stay at the top of the page.
    grid->setRowStretch(6, 1);
    return page;
}

// Twelve hot-key fields, placed in a grid from kHotKeyLabels, followed by notes on which keys are
// accepted.
QWidget* TFormSetting::BuildHotKeyPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);

    auto* grid = new QGridLayout;
    ckbRemap = new QCheckBox(QStringLiteral("단축키 재설정 사용 여부 ( Ctrl+F10 에 의해 사용 여부 수시 변경 가능 )"));
    grid->addWidget(ckbRemap, 0, 0, 1, 4);
    for (int i = 0; i < 12; ++i) {
        auto* field = new TVelHotKey;
        field->setObjectName(QStringLiteral("HotKey%1").arg(i + 1));
        // Fields 1 to 10 take a bare key or Ctrl or Alt with it; the two moving commands also Shift+Ctrl.
        field->SetInvalidKeys(i < 10 ? (hcNone | hcShift | hcShiftCtrl | hcShiftAlt | hcCtrlAlt | hcShiftCtrlAlt)
                                     : (hcNone | hcShift | hcShiftAlt | hcCtrlAlt | hcShiftCtrlAlt));
        // The two last fields are wider, since they also take Shift+Ctrl combinations.
        field->setFixedWidth(i < 10 ? 65 : 110);
        // HotKeys, kHotKeyLabels and cfg::ShortCutKeys share the same index. BindFields, FormShow
        // and StoreAll all rely on that, so an entry must be added to all three at the same
        // position.
        HotKeys[size_t(i)] = field;
        auto* label = new QLabel(QString::fromUtf8(kHotKeyLabels[i]));
        if (i < 10) {
            // Example: i 0 goes to row 1, columns 0 and 1; i 1 to row 1, columns 2 and 3; i 9 to
            // row 5, columns 2 and 3. From i 10 on, each field gets its own row (10 → row 6), with
            // the label spanning columns 0 to 2.
            grid->addWidget(label, 1 + i / 2, (i % 2) * 2, Qt::AlignRight);
            grid->addWidget(field, 1 + i / 2, (i % 2) * 2 + 1, Qt::AlignLeft);
        } else {
            grid->addWidget(label, 6 + (i - 10), 0, 1, 3, Qt::AlignRight);
            grid->addWidget(field, 6 + (i - 10), 3, Qt::AlignLeft);
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(2);
    auto* group = new QGroupBox(QStringLiteral(" 재설정 단축키들 "));
    group->setLayout(grid);
    v->addWidget(group);

    auto* first = NoteLine(QStringLiteral("키 입력시 입력란에 실제 키를 눌러 주세요. ESC TAB 등 몇가지 키는 사용"));
    // The second line continues the first note without the red mark. Its leading spaces become
    // &nbsp; so that they indent it under the first line's text.
    auto* second = new QLabel(QStringLiteral("<span style=\"color:blue\">%1</span>")
                                  .arg(QStringLiteral("    할 수 없습니다. Ctrl 과 Alt 조합키는 사용할 수 있습니다")
                                           .replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    v->addWidget(first);
    v->addWidget(second);
    v->addWidget(NoteLine(QStringLiteral("NumPad 쪽 키는 조합키를 사용할 수 없습니다.")));
    v->addWidget(NoteLine(QStringLiteral("단축키 재설정이 기존 다른 기능과 중복시 재설정 단축키가 우선시 됩니다")));
    v->addStretch(1);
    return page;
}

// Font name, size and character set are read-only: only BtnSetFontClick changes name and size, and
// the character set keeps the value read from the file.
QWidget* TFormSetting::BuildFontPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);

    edFontName = new QLineEdit;
    edFontName->setReadOnly(true);
    edFontSize = NumberEdit(36);
    edFontSize->setReadOnly(true);
    edFontCharset = NumberEdit(36);
    edFontCharset->setReadOnly(true);
    cbFontColor = ColorBox();
    cbBackColor = ColorBox();
    BtnSetFont = new QPushButton(QStringLiteral("폰트 설정"));
    Pnl_Sample = new QLabel(kSampleText);
    Pnl_Sample->setAutoFillBackground(true);
    Pnl_Sample->setFrameShape(QFrame::StyledPanel);
    Pnl_Sample->setAlignment(Qt::AlignCenter);
    Pnl_Sample->setMinimumHeight(30);

    auto* fontGrid = new QGridLayout;
    fontGrid->addWidget(new QLabel(QStringLiteral("글꼴")), 0, 0);
    fontGrid->addWidget(edFontName, 0, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("크기")), 0, 2);
    fontGrid->addWidget(edFontSize, 0, 3);
    fontGrid->addWidget(new QLabel(QStringLiteral("캐릭터셋")), 0, 4);
    fontGrid->addWidget(edFontCharset, 0, 5);
    fontGrid->addWidget(BtnSetFont, 0, 6);
    fontGrid->addWidget(new QLabel(QStringLiteral("색상")), 1, 0);
    fontGrid->addWidget(cbFontColor, 1, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("배경")), 1, 2, 1, 1);
    // The background box spans four columns, up to the font button's column, so the preview below
    // lines up with the whole grid.
    fontGrid->addWidget(cbBackColor, 1, 3, 1, 4);
    fontGrid->addWidget(Pnl_Sample, 2, 0, 1, 7);
    // The text view works in UTF-8 here: the character set picks no glyphs, it is kept for the settings file.
    fontGrid->addWidget(SystemNote(QStringLiteral("캐릭터셋: 이 시스템의 편집창은 UTF-8 로 동작하므로 글자 모양에 "
                                                  "영향이 없습니다. 값은 설정 파일에 그대로 보관됩니다.")),
                        3, 0, 1, 7);
    fontGrid->setColumnStretch(1, 1);
    v->addWidget(Group(QStringLiteral(" 폰트 설정 "), fontGrid));

    cbUseAlterWindow = new QComboBox;
    cbUseAlterWindow->addItems({QStringLiteral("기본모드(미사용)"), QStringLiteral("고정자막창")});
    edAlterWindowHeight = NumberEdit(44);
    auto* alter = Row(
        {cbUseAlterWindow, new QLabel(QStringLiteral("높이")), edAlterWindowHeight, new QLabel(QStringLiteral("px"))});
    // Switching the mode enables or disables the height field, through cbUseAlterWindowChange.
    connect(cbUseAlterWindow, &QComboBox::currentIndexChanged, this, [this] { cbUseAlterWindowChange(); });
    v->addWidget(Group(QStringLiteral(" 고정 자막창 사용 여부 "), alter));

    auto* row = new QHBoxLayout;
    ckbCaptionViewPos = new QCheckBox(QStringLiteral("재생창 상단"));
    row->addWidget(Group(QStringLiteral(" 자막 재생창 위치 "), Row({ckbCaptionViewPos})), 1);
    edOutlineColor = new QLineEdit;
    edOutlineColor->setFixedWidth(90);
    row->addWidget(Group(QStringLiteral("외곽선 색상 "), Row({edOutlineColor})), 1);
    v->addLayout(row);
    ckbCaptionScale = new QCheckBox(QStringLiteral("영상 크기에 따라 자막 크기 조절"));
    v->addWidget(Group(QStringLiteral(" 자막 크기 "), Row({ckbCaptionScale})));
    v->addStretch(1);

    connect(BtnSetFont, &QPushButton::clicked, this, [this] { BtnSetFontClick(); });
    // A colour change redraws the preview straight away; the font fields change only through
    // BtnSetFontClick, which redraws the preview itself.
    connect(cbFontColor, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(cbBackColor, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    return page;
}

// These check boxes are only read and stored. The window does nothing else with them, apart from
// the notes that tell the user so.
QWidget* TFormSetting::BuildFilterPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);

    // The first three name decoders of another system: GStreamer picks the decoders itself here, so they are
    // kept in the settings file as they are and say so.
    chkDivXG400Load = new QCheckBox(QStringLiteral("영상 재생시 DivXG400 자동로딩"));
    auto* divx = new QVBoxLayout;
    divx->addWidget(chkDivXG400Load);
    divx->addWidget(
        SystemNote(QStringLiteral("이 시스템에는 DivXG400 필터가 없습니다. 재생에 영향이 없으며 값만 "
                                  "보관됩니다.")));
    v->addWidget(Group(QStringLiteral(" DivXG400 관련 "), divx));

    chkFfdshowVideoForce = new QCheckBox(QStringLiteral("영상 재생시 비디오 디코더 자동로딩"));
    chkFfdshowAudioForce = new QCheckBox(QStringLiteral("영상 재생시 오디오 디코더 자동로딩"));
    auto* ffdshow = new QVBoxLayout;
    ffdshow->addLayout(Row({chkFfdshowVideoForce, chkFfdshowAudioForce}));
    ffdshow->addWidget(
        SystemNote(QStringLiteral("이 시스템에서는 GStreamer 가 설치된 디코더를 스스로 고릅니다. "
                                  "재생에 영향이 없으며 값만 보관됩니다.")));
    v->addWidget(Group(QStringLiteral(" ffdshow 필터 사용 여부 (시스템 디폴트 코덱이 비 정상적일 경우) "), ffdshow));

    chkAudioSwitcherLoad =
        new QCheckBox(QStringLiteral("Audio Switcher 로딩 (오디오 전환 필터가 시스템에 없는 경우 선택)"));
    auto* sw = new QVBoxLayout;
    sw->addWidget(chkAudioSwitcherLoad);
    sw->addWidget(
        SystemNote(QStringLiteral("켜면 Calvetta 의 오디오 전환 요소(velaudioswitch)로, 끄면 GStreamer "
                                  "자체 선택으로 오디오를 바꿉니다. 다음에 여는 영상부터 적용됩니다.")));
    v->addWidget(Group(QStringLiteral(" 멀티 오디오 전환 필터 사용 여부 "), sw));

    v->addWidget(NoteLine(QStringLiteral("위 필터 설정은 시스템에 설치된 경우에 한해서 적용됩니다.")));
    v->addWidget(NoteLine(QStringLiteral("mkv 영상의 경우 haali splitter 가 스트림 전환 기능을 자체 제공합니다.")));
    v->addWidget(NoteLine(QStringLiteral("ffdshow 필터 로딩은 시스템 필터(MS 자체 디코더)가 불안정 할때 이용하세요.")));
    v->addStretch(1);
    return page;
}

// Hold-to-show key, wave lane, caption following, opening and skipping, log and update, and spell
// check groups, in that order.
QWidget* TFormSetting::BuildAssistPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);

    ckbHoldSpot = new QCheckBox(QStringLiteral("누르고 있는 동안 자막 표시 사용"));
    HotKeyHoldSpot = new TVelHotKey;
    HotKeyHoldSpot->setObjectName(QStringLiteral("HotKeyHoldSpot"));
    // The same set of rejected modifiers as the first ten short-cut fields: Shift+Ctrl is not
    // allowed.
    HotKeyHoldSpot->SetInvalidKeys(hcNone | hcShift | hcShiftCtrl | hcShiftAlt | hcCtrlAlt | hcShiftCtrlAlt);
    HotKeyHoldSpot->setFixedWidth(65);
    auto* hold = new QVBoxLayout;
    hold->addLayout(Row({ckbHoldSpot, new QLabel(QStringLiteral("키")), HotKeyHoldSpot}));
    hold->addWidget(SystemNote(QStringLiteral("키를 누를 때 시작 싱크, 뗄 때 지우기 싱크를 넣습니다.")));
    v->addWidget(Group(QStringLiteral(" 누르고 있기 싱크 "), hold));

    chkWaveLane = new QCheckBox(QStringLiteral("영상 아래에 음성 파형 표시"));
    chkWaveSnap = new QCheckBox(QStringLiteral("싱크를 음성 시작/끝에 맞추기"));
    edWaveSpan = NumberEdit(52);
    auto* wave = new QVBoxLayout;
    wave->addLayout(Row({chkWaveLane, chkWaveSnap}));
    wave->addLayout(Row({new QLabel(QStringLiteral("보이는 폭")), edWaveSpan, new QLabel(QStringLiteral("ms"))}));
    edShotSensitivity = NumberEdit(30);
    wave->addLayout(Row({new QLabel(QStringLiteral("장면 전환 감도")), edShotSensitivity,
                         new QLabel(QStringLiteral("(1~10, 높을수록 많이 찾음)"))}));
    v->addWidget(Group(QStringLiteral(" 음성 파형 "), wave));

    edSyncTimer = NumberEdit(44);
    edSyncMargin = NumberEdit(44);
    v->addWidget(Group(QStringLiteral(" 자막 따라가기 "),
                       Row({new QLabel(QStringLiteral("갱신 간격")), edSyncTimer, new QLabel(QStringLiteral("ms")),
                            new QLabel(QStringLiteral("  미리 읽기")), edSyncMargin,
                            new QLabel(QStringLiteral("ms"))})));

    chkForceLoading = new QCheckBox(QStringLiteral("일부만 재생할 수 있는 영상도 묻지 않고 열기"));
    edJumpKeyTolerance = NumberEdit(44);
    auto* opening = new QVBoxLayout;
    opening->addLayout(Row({chkForceLoading}));
    opening->addLayout(Row({new QLabel(QStringLiteral("앞뒤 건너뛰기(F4/F5)가 키 프레임에 설 수 있는 거리")),
                            edJumpKeyTolerance, new QLabel(QStringLiteral("ms"))}));
    v->addWidget(Group(QStringLiteral(" 영상 열기 / 건너뛰기 "), opening));

    edLogKeepCnt = NumberEdit(36);
    edUpdateHost = new QLineEdit;
    edUpdatePort = NumberEdit(44);
    v->addWidget(Group(QStringLiteral(" 로그 / 업데이트 "),
                       Row({new QLabel(QStringLiteral("로그 보관")), edLogKeepCnt, new QLabel(QStringLiteral("개")),
                            new QLabel(QStringLiteral("  업데이트 서버")), edUpdateHost,
                            new QLabel(QStringLiteral("포트")), edUpdatePort},
                           false)));

    chkSpellCheck = new QCheckBox(QStringLiteral("맞춤법 검사 (자막 언어별 사전)"));
    auto* spell = new QVBoxLayout;
    spell->addLayout(Row({chkSpellCheck}));
    // Availability is checked once, when the page is built. A dictionary that appears while the
    // window is open does not enable the box.
    if (!TSpellCheck::Instance().Available()) {
        // The setting is kept for when a dictionary comes; until then there is nothing to turn on.
        chkSpellCheck->setEnabled(false);
        spell->addWidget(SystemNote(QStringLiteral("설치된 맞춤법 사전이 없습니다 (hunspell-ko, hunspell-en-us).")));
    }
    v->addWidget(Group(QStringLiteral(" 맞춤법 "), spell));
    v->addStretch(1);
    return page;
}

// Snapping to shot changes and the timing rules, which are all measured in frames.
QWidget* TFormSetting::BuildTimingPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);

    chkShotSnap = new QCheckBox(QStringLiteral("싱크를 장면 전환에 맞추기"));
    edShotZone = NumberEdit(36);
    edShotEnd = NumberEdit(36);
    auto* snap = new QVBoxLayout;
    snap->addLayout(Row({chkShotSnap}));
    snap->addLayout(Row({new QLabel(QStringLiteral("장면 전환")), edShotZone,
                         new QLabel(QStringLiteral("프레임 안의 싱크: 시작은 전환 프레임에, 끝은")), edShotEnd,
                         new QLabel(QStringLiteral("프레임 앞에"))}));
    snap->addWidget(SystemNote(QStringLiteral("F2/F3 싱크와 파형의 표시 끌기에 적용됩니다. Shift 를 누른 채 끌면 맞추지 "
                                              "않습니다.")));
    v->addWidget(Group(QStringLiteral(" 장면 전환에 맞추기 "), snap));

    edMinGap = NumberEdit(36);
    edReadSpeedKo = NumberEdit(36);
    edReadSpeedEn = NumberEdit(36);
    auto* rules = new QVBoxLayout;
    rules->addLayout(Row({new QLabel(QStringLiteral("지우기와 다음 자막 사이 최소")), edMinGap,
                          new QLabel(QStringLiteral("프레임"))}));
    rules->addLayout(Row({new QLabel(QStringLiteral("읽기 속도 초당 최대: 한국어")), edReadSpeedKo,
                          new QLabel(QStringLiteral("음절,  그 밖의 언어")), edReadSpeedEn,
                          new QLabel(QStringLiteral("자"))}));
    rules->addWidget(SystemNote(QStringLiteral("표시 시간은 기본 설정의 MIN/MAX 를 씁니다. 모든 규칙은 영상의 프레임 "
                                               "단위로 검사합니다(영상이 없으면 23.976 fps).")));
    v->addWidget(Group(QStringLiteral(" 타이밍 규칙 검사 (F11) "), rules));
    v->addStretch(1);
    return page;
}

// fFields pairs each settings row with its widget, and FieldOf searches it. FormShow and StoreAll
// name each widget directly and do not walk this list, so a new setting must be added here, in
// FormShow and in StoreAll, and a numeric one also in Btn_OKClick.
void TFormSetting::BindFields() {
    fFields = {
        {&cfg::MIN, edMin},
        {&cfg::MAX, edMax},
        {&cfg::LOG_LEVEL, cmbLogLevel},
        {&cfg::ADD_DEL, edAddDel},
        {&cfg::CHECKBR, ckbCheckBR},
        {&cfg::INSERTNL, ckbInsertNL},
        {&cfg::DELAY, edDelay},
        {&cfg::DELAY_END, edDelayEnd},
        {&cfg::DELCLEAR, edDelClear},
        {&cfg::ASPECT_RATIO, cmbAspectRatio},
        {&cfg::TING, ckbTing},
        {&cfg::MOVE_INTERVAL, edMoveInterval},
        {&cfg::AUTO_SAVE, cbAutoSave},
        {&cfg::AUTO_SAVE_SECONDS, edAutoSaveSeconds},
        {&cfg::MAX_CHAR_PER_LINE, edMaxChar},
        {&cfg::SetCurLineMiddleF2, chkSetScrollF2},
        {&cfg::SetCurLineMiddleF3, chkSetScrollF3},
        {&cfg::CHECK_UPDATE, chkCheckUpdate},
        {&cfg::REMAP_HOTKEY, ckbRemap},
        {&cfg::FONT_NAME, edFontName},
        {&cfg::FONT_SIZE, edFontSize},
        {&cfg::FONT_CHARSET, edFontCharset},
        {&cfg::FONT_COLOR, cbFontColor},
        {&cfg::BACK_COLOR, cbBackColor},
        {&cfg::USE_ALTER_WINDOW, cbUseAlterWindow},
        {&cfg::ALTER_WINDOW_HEIGHT, edAlterWindowHeight},
        {&cfg::CAPTION_VIEW_POS, ckbCaptionViewPos},
        {&cfg::OUTLINE_COLOR, edOutlineColor},
        {&cfg::CAPTION_SCALE, ckbCaptionScale},
        {&cfg::DivXG400LOAD, chkDivXG400Load},
        {&cfg::FFDSHOW_V_LOAD, chkFfdshowVideoForce},
        {&cfg::FFDSHOW_A_LOAD, chkFfdshowAudioForce},
        {&cfg::VELSWITCH_LOAD, chkAudioSwitcherLoad},
        {&cfg::HOLD_SPOT, ckbHoldSpot},
        {&cfg::ONHOLDSPOT, HotKeyHoldSpot},
        {&cfg::WAVE_LANE, chkWaveLane},
        {&cfg::WAVE_SNAP, chkWaveSnap},
        {&cfg::SPELL_CHECK, chkSpellCheck},
        {&cfg::WAVE_SPAN, edWaveSpan},
        {&cfg::SHOT_SENSITIVITY, edShotSensitivity},
        {&cfg::SYNC_TIMER, edSyncTimer},
        {&cfg::SYNC_MARGIN, edSyncMargin},
        {&cfg::JUMP_KEY_TOLERANCE, edJumpKeyTolerance},
        {&cfg::FORCE_LOADING, chkForceLoading},
        {&cfg::LOG_KEEP_CNT, edLogKeepCnt},
        {&cfg::UPDATE_HOST, edUpdateHost},
        {&cfg::UPDATE_PORT, edUpdatePort},
        {&cfg::SHOT_SNAP, chkShotSnap},
        {&cfg::SHOT_ZONE, edShotZone},
        {&cfg::SHOT_END, edShotEnd},
        {&cfg::MIN_GAP, edMinGap},
        {&cfg::READ_SPEED_KO, edReadSpeedKo},
        {&cfg::READ_SPEED_EN, edReadSpeedEn},
    };
    // The short-cut pairs go after the list; cfg::ShortCutKeys holds pointers, in the same order
    // as HotKeys.
    for (int i = 0; i < 12; ++i) fFields.emplace_back(cfg::ShortCutKeys[i], HotKeys[size_t(i)]);
    // A number the window cannot read is reported by the name the user sees beside the field.
    const std::pair<QLineEdit*, const char*> names[] = {
        {edMin, "싱크 구간 간격 검증 MIN"},
        {edMax, "싱크 구간 간격 검증 MAX"},
        {edDelay, "입력 조정값 S"},
        {edDelayEnd, "입력 조정값 E"},
        {edAddDel, "증가 감소치"},
        {edDelClear, "클리어 삭제시 적용할 최대구간"},
        {edAutoSaveSeconds, "자동 저장 (초)"},
        {edMoveInterval, "동영상 이동 시간 간격"},
        {edMaxChar, "한줄 최대 길이"},
        {edAlterWindowHeight, "고정 자막창 높이"},
        {edWaveSpan, "음성 파형 보이는 폭"},
        {edShotSensitivity, "장면 전환 감도"},
        {edSyncTimer, "자막 따라가기 갱신 간격"},
        {edSyncMargin, "자막 따라가기 미리 읽기"},
        {edJumpKeyTolerance, "건너뛰기 키 프레임 거리"},
        {edLogKeepCnt, "로그 보관"},
        {edUpdatePort, "업데이트 서버 포트"},
        {edShotZone, "장면 전환에 맞추는 거리"},
        {edShotEnd, "장면 전환 앞 끝"},
        {edMinGap, "자막 사이 최소 간격"},
        {edReadSpeedKo, "한국어 읽기 속도"},
        {edReadSpeedEn, "그 밖의 언어 읽기 속도"},
    };
    // Every field that Btn_OKClick reads with ReadField is named here. A field left out would
    // appear in the error message with an empty name.
    for (const auto& [field, name] : names) field->setAccessibleName(QString::fromUtf8(name));
}

// The search compares addresses, so the argument must be the cfg object itself and not a copy. A
// setting with no bound field gives nullptr.
QWidget* TFormSetting::FieldOf(const TSetting& setting) const {
    for (const auto& [s, field] : fFields)
        if (s == &setting) return field;
    return nullptr;
}

// The settings are read only on the first show; showing the window again keeps what the user has
// typed since.
void TFormSetting::showEvent(QShowEvent* event) {
    if (!fShown) {
        fShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// Reads the colour from the current item's data. With no current item the data is invalid, and
// toInt gives 0.
int32_t TFormSetting::BoxColor(const QComboBox* box) { return box->currentData().toInt(); }

// Looks for an item whose data equals the colour exactly. A colour that is not found is added as a
// new item, labelled with shownText.
void TFormSetting::SelectBoxColor(QComboBox* box, int32_t color, const QString& shownText) {
    int at = box->findData(color);
    if (at < 0) {
        // A colour the list does not name (a number in the file): shown as it was read, kept unless changed.
        QPixmap swatch(14, 14);
        swatch.fill(QtColor(color));
        box->addItem(QIcon(swatch), shownText, color);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

// Fills every field from the settings, and does nothing while no settings store exists. The values
// come from the in-memory store, which Btn_OKClick updates before saving.
void TFormSetting::FormShow() {
    if (!MyEnv || !MyEnv->IniFile) return;
    const TIniStore& ini = *MyEnv->IniFile;
    // Going through LogLevelItem means an odd stored level still selects a valid item, namely item
    // 1.
    cmbLogLevel->setCurrentIndex(LogLevelItem(ini.ReadInteger(cfg::LOG_LEVEL)));
    edMin->setText(ini.Read(cfg::MIN));
    edMax->setText(ini.Read(cfg::MAX));
    edDelay->setText(ini.Read(cfg::DELAY));
    edDelayEnd->setText(ini.Read(cfg::DELAY_END));
    // The auto-save values come from MyEnv, not from the file; StoreAll updates both.
    edAutoSaveSeconds->setText(QString::number(MyEnv->AutoSaveSeconds));
    cbAutoSave->setChecked(MyEnv->AutoSave);
    edAddDel->setText(ini.Read(cfg::ADD_DEL));
    ckbCheckBR->setChecked(ini.ReadInteger(cfg::CHECKBR) == 1);
    ckbInsertNL->setChecked(ini.ReadInteger(cfg::INSERTNL) == 1);
    edDelClear->setText(ini.Read(cfg::DELCLEAR));
    ckbTing->setChecked(ini.ReadInteger(cfg::TING) == 1);
    edMoveInterval->setText(ini.Read(cfg::MOVE_INTERVAL));
    // The check report reads 50 without the key; this window has always offered 40.
    edMaxChar->setText(ini.ReadString(QString::fromUtf8(cfg::MAX_CHAR_PER_LINE.Section),
                                      QString::fromUtf8(cfg::MAX_CHAR_PER_LINE.Key), QStringLiteral("40")));
    // The stored value is used directly as the index; StoreAll saves a missing selection (-1) as
    // 0.
    cmbAspectRatio->setCurrentIndex(ini.ReadInteger(cfg::ASPECT_RATIO));

    edFontName->setText(ini.Read(cfg::FONT_NAME));
    edFontSize->setText(ini.Read(cfg::FONT_SIZE));
    edFontCharset->setText(ini.Read(cfg::FONT_CHARSET));
    // The fallback colour is used when the text resolves to nothing. The text itself becomes the
    // label of any item that has to be added, so a number from the file shows as it was written.
    for (const auto& [box, setting, fallback] : {std::tuple{cbFontColor, &cfg::FONT_COLOR, int32_t(0xFF000008)},
                                                 std::tuple{cbBackColor, &cfg::BACK_COLOR, int32_t(0xFF000005)}}) {
        const QString text = ini.Read(*setting);
        int32_t color = fallback;
        // The result is not checked: the fallback set on the line before stands when the text
        // cannot be read.
        ColorOfSetting(text, color);
        SelectBoxColor(box, color, text);
    }
    // Called here as well as through the box signals, because setting a box to the index it
    // already has emits no change, and the preview would then miss the font just read.
    UpdateSample();

    // A missing key shows as "#000000"; StoreAll stores this field's text exactly as it stands.
    edOutlineColor->setText(ini.ReadString(QString::fromUtf8(cfg::OUTLINE_COLOR.Section),
                                           QString::fromUtf8(cfg::OUTLINE_COLOR.Key), QStringLiteral("#000000")));
    // Any nonzero value checks the box.
    ckbCaptionViewPos->setChecked(ini.ReadInteger(cfg::CAPTION_VIEW_POS) != 0);
    ckbCaptionScale->setChecked(ini.ReadBool(cfg::CAPTION_SCALE));

    chkDivXG400Load->setChecked(ini.ReadBool(cfg::DivXG400LOAD));
    chkFfdshowVideoForce->setChecked(ini.ReadBool(cfg::FFDSHOW_V_LOAD));
    chkFfdshowAudioForce->setChecked(ini.ReadBool(cfg::FFDSHOW_A_LOAD));
    chkAudioSwitcherLoad->setChecked(ini.ReadBool(cfg::VELSWITCH_LOAD));
    // Remapping comes from MyEnv's current state, not from the file. Btn_OKClick writes it back
    // through SetRemapKey, not through StoreAll.
    ckbRemap->setChecked(MyEnv->FRemapKey);

    cbUseAlterWindow->setCurrentIndex(ini.ReadInteger(cfg::USE_ALTER_WINDOW));
    // Called directly because setting the index the box already has emits no signal, and the
    // height field's enabled state would then go stale.
    cbUseAlterWindowChange();
    edAlterWindowHeight->setText(ini.Read(cfg::ALTER_WINDOW_HEIGHT));

    // Each stored key text is turned into a short-cut code for the field; StoreHotKey turns it
    // back on save.
    for (int i = 0; i < 12; ++i) HotKeys[size_t(i)]->SetHotKey(KeyTextToShortCut(ini.Read(*cfg::ShortCutKeys[i])));

    chkSetScrollF2->setChecked(ini.ReadBool(cfg::SetCurLineMiddleF2));
    chkSetScrollF3->setChecked(ini.ReadBool(cfg::SetCurLineMiddleF3));
    chkCheckUpdate->setChecked(ini.ReadBool(cfg::CHECK_UPDATE));

    ckbHoldSpot->setChecked(ini.ReadBool(cfg::HOLD_SPOT));
    HotKeyHoldSpot->SetHotKey(KeyTextToShortCut(ini.Read(cfg::ONHOLDSPOT)));
    chkWaveLane->setChecked(ini.ReadBool(cfg::WAVE_LANE));
    chkWaveSnap->setChecked(ini.ReadBool(cfg::WAVE_SNAP));
    chkSpellCheck->setChecked(ini.ReadBool(cfg::SPELL_CHECK));
    edWaveSpan->setText(ini.Read(cfg::WAVE_SPAN));
    edShotSensitivity->setText(ini.Read(cfg::SHOT_SENSITIVITY));
    edSyncTimer->setText(ini.Read(cfg::SYNC_TIMER));
    edSyncMargin->setText(ini.Read(cfg::SYNC_MARGIN));
    edJumpKeyTolerance->setText(ini.Read(cfg::JUMP_KEY_TOLERANCE));
    chkForceLoading->setChecked(ini.ReadBool(cfg::FORCE_LOADING));
    edLogKeepCnt->setText(ini.Read(cfg::LOG_KEEP_CNT));
    chkShotSnap->setChecked(ini.ReadBool(cfg::SHOT_SNAP));
    edShotZone->setText(ini.Read(cfg::SHOT_ZONE));
    edShotEnd->setText(ini.Read(cfg::SHOT_END));
    edMinGap->setText(ini.Read(cfg::MIN_GAP));
    edReadSpeedKo->setText(ini.Read(cfg::READ_SPEED_KO));
    edReadSpeedEn->setText(ini.Read(cfg::READ_SPEED_EN));
    edUpdateHost->setText(ini.Read(cfg::UPDATE_HOST));
    edUpdatePort->setText(ini.Read(cfg::UPDATE_PORT));
}

// The height field is enabled only for item 1, the fixed caption window.
void TFormSetting::cbUseAlterWindowChange() { edAlterWindowHeight->setEnabled(cbUseAlterWindow->currentIndex() == 1); }

// The preview takes its font from the name field, and its size only when the size field holds a
// positive integer; otherwise the font's default size stays.
void TFormSetting::UpdateSample() {
    QFont f(edFontName->text());
    int size = 0;
    if (TryStrToInt(edFontSize->text(), size) && size > 0) f.setPointSize(size);
    Pnl_Sample->setFont(f);
    QPalette p = Pnl_Sample->palette();
    p.setColor(QPalette::WindowText, QtColor(BoxColor(cbFontColor)));
    p.setColor(QPalette::Window, QtColor(BoxColor(cbBackColor)));
    Pnl_Sample->setPalette(p);
}

// OnAskFont, when set, replaces the font dialog. Without it and without a display, ok stays false
// and nothing changes. Cancelling the dialog changes nothing either.
void TFormSetting::BtnSetFontClick() {
    QFont f(edFontName->text());
    int size = 0;
    if (TryStrToInt(edFontSize->text(), size) && size > 0) f.setPointSize(size);
    bool ok = false;
    if (OnAskFont) {
        ok = OnAskFont(f);
    } else if (HasDisplay()) {
        f = QFontDialog::getFont(&ok, f, this);
    }
    if (!ok) return;
    edFontName->setText(f.family());
    // pointSize is -1 for a font sized in pixels, and the rounded pointSizeF is used then.
    edFontSize->setText(QString::number(f.pointSize() > 0 ? f.pointSize() : qRound(f.pointSizeF())));
    // The character set is kept as it was: the font dialog here has none to offer.
    UpdateSample();
}

namespace {

// A field the window could not read: the user is told and put there, and nothing is stored.
struct TFieldError {
    // The field is focused and its page shown. An empty Message marks the auto-save interval case,
    // whose text the catch supplies.
    QLineEdit* Field;
    QString Message;
};

// Example: "12a" in the MIN field throws, with a message that names the field by its accessible
// name and quotes '12a'.
int ReadField(QLineEdit* field) {
    int32_t v = 0;
    if (!TryStrToInt(field->text(), v))
        throw TFieldError{field, QStringLiteral("'%1' 값이 정수가 아닙니다: '%2'\n정수를 입력하세요.")
                                     .arg(field->accessibleName(), field->text())};
    return v;
}

// TSetting holds its section and key as UTF-8 C strings.
QString Section(const TSetting& s) { return QString::fromUtf8(s.Section); }
QString Key(const TSetting& s) { return QString::fromUtf8(s.Key); }

// Each key is written only when the file lacks it or holds another value, so the file keeps its own spelling
// ("0800", "windowtext", "f2") of everything the user left alone.
void StoreInt(TIniStore& ini, const TSetting& s, int value) {
    // The old value is compared as an integer, so a file value "0800" stays as written when the
    // field holds 800. A missing key, a value that is not a number or a different value gets
    // written.
    int32_t old = 0;
    if (ini.ValueExists(Section(s), Key(s)) && TryStrToInt(ini.ReadString(Section(s), Key(s), QString()), old) &&
        old == value)
        return;
    ini.WriteInteger(Section(s), Key(s), value);
}

void StoreBool(TIniStore& ini, const TSetting& s, bool value) {
    // Any nonzero stored number counts as true, so a stored "2" stays when the box is checked.
    int32_t old = 0;
    if (ini.ValueExists(Section(s), Key(s)) && TryStrToInt(ini.ReadString(Section(s), Key(s), QString()), old) &&
        (old != 0) == value)
        return;
    ini.WriteBool(Section(s), Key(s), value);
}

// The text is compared exactly, case included: "Arial" against "arial" writes again.
void StoreText(TIniStore& ini, const TSetting& s, const QString& value) {
    if (ini.ValueExists(Section(s), Key(s)) && ini.ReadString(Section(s), Key(s), QString()) == value) return;
    ini.WriteString(Section(s), Key(s), value);
}

// The old text is compared by the colour it resolves to. When the colour differs, it is written as
// an identifier without "cl" (the value of clRed is written as "Red"), or as ColorToString's text
// when it has no identifier.
void StoreColor(TIniStore& ini, const TSetting& s, int32_t color) {
    int32_t old = 0;
    if (ini.ValueExists(Section(s), Key(s)) && ColorOfSetting(ini.ReadString(Section(s), Key(s), QString()), old) &&
        old == color)
        return;
    QString ident;
    if (!ColorToIdent(color, ident)) ident = ColorToString(color);
    if (ident.startsWith(QLatin1String("cl"))) ident.remove(0, 2);
    ini.WriteString(Section(s), Key(s), ident);
}

// The comparison uses the code decoded from the old text. A cleared field (code 0) is written as
// an empty string.
void StoreHotKey(TIniStore& ini, const TSetting& s, uint16_t code) {
    if (ini.ValueExists(Section(s), Key(s)) && KeyTextToShortCut(ini.ReadString(Section(s), Key(s), QString())) == code)
        return;
    ini.WriteString(Section(s), Key(s), code ? ShortCutToKeyText(code) : QString());
}

}  // namespace

// Works in two phases: every numeric field is parsed into TSettingValues first, and StoreAll runs
// only when all of them pass. Returns false when there is no settings store or a field fails, and
// the window stays open in both cases.
bool TFormSetting::Btn_OKClick() {
    if (!MyEnv || !MyEnv->IniFile) return false;
    TSettingValues v;
    try {
        v.Min = ReadField(edMin);
        v.Max = ReadField(edMax);
        v.Delay = ReadField(edDelay);
        v.DelayEnd = ReadField(edDelayEnd);
        v.AddDel = ReadField(edAddDel);
        v.DelClear = ReadField(edDelClear);
        v.AutoSaveSeconds = ReadField(edAutoSaveSeconds);
        // Asked whether or not automatic saving is on: the interval is kept for when it is turned on.
        if (v.AutoSaveSeconds < 10) throw TFieldError{edAutoSaveSeconds, QString()};
        v.MoveInterval = ReadField(edMoveInterval);
        v.MaxChar = ReadField(edMaxChar);
        v.AlterWindowHeight = ReadField(edAlterWindowHeight);
        v.WaveSpan = ReadField(edWaveSpan);
        v.ShotSensitivity = ReadField(edShotSensitivity);
        // Example: 0 or 11 fails with its own message, and 1 to 10 pass.
        if (v.ShotSensitivity < 1 || v.ShotSensitivity > 10)
            throw TFieldError{edShotSensitivity, QStringLiteral("장면 전환 감도는 1에서 10 사이로 지정하세요.")};
        v.SyncTimer = ReadField(edSyncTimer);
        v.SyncMargin = ReadField(edSyncMargin);
        v.JumpKeyTolerance = ReadField(edJumpKeyTolerance);
        v.LogKeepCnt = ReadField(edLogKeepCnt);
        v.UpdatePort = ReadField(edUpdatePort);
        v.ShotZone = ReadField(edShotZone);
        v.ShotEnd = ReadField(edShotEnd);
        v.MinGap = ReadField(edMinGap);
        v.ReadSpeedKo = ReadField(edReadSpeedKo);
        v.ReadSpeedEn = ReadField(edReadSpeedEn);
    } catch (const TFieldError& e) {
        // Nothing of this press is stored, so a later close or exit cannot write half of it.
        for (int p = 0; p < PageControl1->count(); ++p)
            if (PageControl1->widget(p)->isAncestorOf(e.Field)) PageControl1->setCurrentIndex(p);
        // An empty message is shown as information, a parse or range error as an error.
        if (e.Message.isEmpty())
            ShowMessageBox(QStringLiteral("자동 저장 간격은 10초 이상을 지정하세요."), mbOK, mkInformation);
        else
            ShowMessageBox(e.Message, mbOK, mkError);
        // Selecting the whole text lets the user type over the bad value at once.
        e.Field->setFocus();
        e.Field->selectAll();
        return false;
    }
    // StoreAll only changes the in-memory store; SaveSettings then writes the file.
    StoreAll(*MyEnv->IniFile, v);
    // Remapping goes through MyEnv and not through StoreAll; FormShow reads it from there.
    MyEnv->SetRemapKey(ckbRemap->isChecked());
    try {
        MyEnv->SaveSettings();
    } catch (const ECalvettaError& e) {
        // The settings hold in memory and are applied; the file is tried again when the program ends.
        ShowMessageBox(e.Message, mbOK, mkError);
    }
    // The window accepts even when saving the file failed, so the caller's exec returns Accepted
    // and ApplySettings runs on the stored values.
    accept();
    return true;
}

// Writes every field through the Store helpers, which leave a key alone when its value is
// unchanged. Also updates MyEnv's auto-save copies, since FormShow reads those from MyEnv and not
// from the file.
void TFormSetting::StoreAll(TIniStore& ini, const TSettingValues& v) {
    StoreInt(ini, cfg::MIN, v.Min);
    StoreInt(ini, cfg::MAX, v.Max);
    StoreInt(ini, cfg::DELAY, v.Delay);
    StoreInt(ini, cfg::DELAY_END, v.DelayEnd);
    StoreInt(ini, cfg::ADD_DEL, v.AddDel);
    // Converted back through LogLevelValue, so item 3 is stored as 5.
    StoreInt(ini, cfg::LOG_LEVEL, LogLevelValue(cmbLogLevel->currentIndex()));
    StoreBool(ini, cfg::CHECKBR, ckbCheckBR->isChecked());
    StoreBool(ini, cfg::INSERTNL, ckbInsertNL->isChecked());
    StoreInt(ini, cfg::DELCLEAR, v.DelClear);
    StoreBool(ini, cfg::TING, ckbTing->isChecked());

    StoreBool(ini, cfg::AUTO_SAVE, cbAutoSave->isChecked());
    // MyEnv's copy changes together with the file, because FormShow shows the auto-save values
    // from MyEnv.
    MyEnv->AutoSave = cbAutoSave->isChecked();
    StoreInt(ini, cfg::AUTO_SAVE_SECONDS, v.AutoSaveSeconds);
    MyEnv->AutoSaveSeconds = v.AutoSaveSeconds;

    StoreInt(ini, cfg::MOVE_INTERVAL, v.MoveInterval);
    StoreInt(ini, cfg::MAX_CHAR_PER_LINE, v.MaxChar);
    // max(0, …) stores 0 when no item is selected.
    StoreInt(ini, cfg::ASPECT_RATIO, std::max(0, cmbAspectRatio->currentIndex()));

    StoreText(ini, cfg::FONT_NAME, edFontName->text());
    StoreText(ini, cfg::FONT_SIZE, edFontSize->text());
    StoreText(ini, cfg::FONT_CHARSET, edFontCharset->text());
    StoreColor(ini, cfg::FONT_COLOR, BoxColor(cbFontColor));
    StoreColor(ini, cfg::BACK_COLOR, BoxColor(cbBackColor));
    // The outline colour is stored as the text typed, not checked. ApplySettings resolves it
    // through the colour table.
    StoreText(ini, cfg::OUTLINE_COLOR, edOutlineColor->text());

    StoreBool(ini, cfg::CAPTION_VIEW_POS, ckbCaptionViewPos->isChecked());
    StoreBool(ini, cfg::CAPTION_SCALE, ckbCaptionScale->isChecked());
    StoreBool(ini, cfg::DivXG400LOAD, chkDivXG400Load->isChecked());
    StoreBool(ini, cfg::FFDSHOW_V_LOAD, chkFfdshowVideoForce->isChecked());
    StoreBool(ini, cfg::FFDSHOW_A_LOAD, chkFfdshowAudioForce->isChecked());
    StoreBool(ini, cfg::VELSWITCH_LOAD, chkAudioSwitcherLoad->isChecked());
    StoreBool(ini, cfg::SetCurLineMiddleF2, chkSetScrollF2->isChecked());
    StoreBool(ini, cfg::SetCurLineMiddleF3, chkSetScrollF3->isChecked());
    StoreBool(ini, cfg::CHECK_UPDATE, chkCheckUpdate->isChecked());
    // No selection is stored as 0; ApplySettings enables the fixed caption window only for 1.
    StoreInt(ini, cfg::USE_ALTER_WINDOW, std::max(0, cbUseAlterWindow->currentIndex()));
    StoreInt(ini, cfg::ALTER_WINDOW_HEIGHT, v.AlterWindowHeight);

    // Walks the same index order as HotKeys and cfg::ShortCutKeys.
    for (int i = 0; i < 12; ++i) StoreHotKey(ini, *cfg::ShortCutKeys[i], HotKeys[size_t(i)]->HotKey());

    StoreBool(ini, cfg::HOLD_SPOT, ckbHoldSpot->isChecked());
    StoreHotKey(ini, cfg::ONHOLDSPOT, HotKeyHoldSpot->HotKey());
    StoreBool(ini, cfg::WAVE_LANE, chkWaveLane->isChecked());
    StoreBool(ini, cfg::WAVE_SNAP, chkWaveSnap->isChecked());
    StoreBool(ini, cfg::SPELL_CHECK, chkSpellCheck->isChecked());
    StoreInt(ini, cfg::WAVE_SPAN, v.WaveSpan);
    StoreInt(ini, cfg::SHOT_SENSITIVITY, v.ShotSensitivity);
    StoreInt(ini, cfg::SYNC_TIMER, v.SyncTimer);
    StoreInt(ini, cfg::SYNC_MARGIN, v.SyncMargin);
    StoreInt(ini, cfg::JUMP_KEY_TOLERANCE, v.JumpKeyTolerance);
    StoreBool(ini, cfg::FORCE_LOADING, chkForceLoading->isChecked());
    StoreInt(ini, cfg::LOG_KEEP_CNT, v.LogKeepCnt);
    // The host is trimmed before comparing and storing, so spaces at either end are never stored.
    StoreText(ini, cfg::UPDATE_HOST, edUpdateHost->text().trimmed());
    StoreInt(ini, cfg::UPDATE_PORT, v.UpdatePort);
    StoreBool(ini, cfg::SHOT_SNAP, chkShotSnap->isChecked());
    StoreInt(ini, cfg::SHOT_ZONE, v.ShotZone);
    StoreInt(ini, cfg::SHOT_END, v.ShotEnd);
    StoreInt(ini, cfg::MIN_GAP, v.MinGap);
    StoreInt(ini, cfg::READ_SPEED_KO, v.ReadSpeedKo);
    StoreInt(ini, cfg::READ_SPEED_EN, v.ReadSpeedEn);
}

// open() makes the test window-modal and returns at once. WA_DeleteOnClose frees the dialog when
// it closes. Its Apply writes edDelay, which reaches the settings only when Save is pressed
// afterwards.
void TFormSetting::BtnReactionTestClick() {
    // Window-modal without a nested loop: the result lands in the S field, stored only with the other fields.
    auto* dialog = new TFormReactionTest(edDelay, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
