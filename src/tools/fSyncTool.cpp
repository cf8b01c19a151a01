// The sync tool window: three pages over the document's sync values, a range, and the trial shift.
#include "tools/fSyncTool.h"

#include <cmath>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/uTimeCode.h"

namespace {

// Choices for both rate boxes. The source box adds an empty item after these and starts at
// "23.976" (index 0); the destination box starts at index 3, "25.000".
const QStringList kRates{QStringLiteral("23.976"), QStringLiteral("23.976024"), QStringLiteral("24.000"),
                         QStringLiteral("25.000"), QStringLiteral("29.970"),    QStringLiteral("30.000")};

// "<c:Red>※ <c:Blue>" and the title.
QLabel* Title(const QString& text) {
    // The title is HTML-escaped before it goes into the rich-text label, so a '<' or '&' in it
    // shows as itself instead of being read as markup.
    auto* l = new QLabel(QStringLiteral("<span style=\"color:red\">※ </span><span style=\"color:blue\">%1</span>")
                             .arg(text.toHtmlEscaped()));
    l->setTextFormat(Qt::RichText);
    return l;
}

// The lines are joined with newlines into a read-only block that never takes the focus, so Tab
// moves past it to the input fields.
QPlainTextEdit* Note(const QStringList& lines) {
    auto* n = new QPlainTextEdit(lines.join(QLatin1Char('\n')));
    n->setReadOnly(true);
    n->setFocusPolicy(Qt::NoFocus);
    n->setLineWrapMode(QPlainTextEdit::NoWrap);
    n->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return n;
}

// Every number field starts at "0". For the range fields, 0 and 0 is what the page notes describe
// to the user as "the whole document".
QLineEdit* NumberEdit() {
    auto* e = new QLineEdit(QStringLiteral("0"));
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(90);
    return e;
}

// A field the tool could not read.
struct TFieldError {
    QWidget* Field;
    QString Message;
};

// Parsed as a 32-bit integer through TryStrToInt, then widened. Text that fails throws with the
// text in the message; for example, "12a" gives "'12a' is not a valid integer value".
int64_t ReadInt(QLineEdit* field) {
    int32_t v = 0;
    if (!TryStrToInt(field->text(), v))
        throw TFieldError{field, QStringLiteral("'%1' is not a valid integer value").arg(field->text())};
    return v;
}

// Uses the box's current text, so a typed rate such as "29.97" works as well as a listed one. The
// empty source item fails and throws.
double ReadRate(QComboBox* box) {
    double rate = 0;
    if (!ReadFrameRate(box->currentText(), rate))
        throw TFieldError{box, QStringLiteral("'%1' is not a valid floating point value").arg(box->currentText())};
    return rate;
}

const QString kNothingToChange = QStringLiteral(" 수정할 내용이 없습니다.");

}  // namespace

// Blanks around the number are trimmed, so " 23.976 " gives 23.976. "0", "-5" and text that is not
// a number return false and leave rate unchanged. NaN fails the v > 0 test and infinity fails
// isfinite.
bool ReadFrameRate(const QString& text, double& rate) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A rate of 0 or less has no meaning and would divide by zero.
    if (!ok || !(v > 0) || !std::isfinite(v)) return false;
    rate = v;
    return true;
}

// The pages are added in TPage order, so tab indexes 0, 1 and 2 equal tpShift, tpRate and
// tpFrameRate. FocusValueField, PageChanged and BtnExecClick compare currentIndex() with these
// values.
TFormSyncTool::TFormSyncTool(ISyncToolHost* host, QWidget* parent) : QDialog(parent), fHost(host) {
    setObjectName(QStringLiteral("FormSyncTool"));
    setWindowTitle(QStringLiteral(" Calvetta - 싱크변환툴"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Modeless: the main window stays usable while the tool is open, so a trial shift can be
    // watched there.
    setModal(false);

    PageControl1 = new QTabWidget;
    PageControl1->addTab(BuildShiftPage(), QStringLiteral(" 싱크 증감 "));
    PageControl1->addTab(BuildRatePage(), QStringLiteral(" 싱크 비율 조정 "));
    PageControl1->addTab(BuildFrameRatePage(), QStringLiteral(" Frame Rate 변환"));

    edStart = NumberEdit();
    edEnd = NumberEdit();
    auto* range = new QHBoxLayout;
    range->setContentsMargins(6, 2, 6, 4);
    range->addWidget(new QLabel(QStringLiteral("시작 :")));
    range->addWidget(edStart);
    range->addWidget(new QLabel(QStringLiteral("ms")));
    range->addSpacing(16);
    range->addWidget(new QLabel(QStringLiteral("종료 :")));
    range->addWidget(edEnd);
    range->addWidget(new QLabel(QStringLiteral("ms")));
    range->addStretch(1);
    auto* rangeGroup = new QGroupBox(QStringLiteral(" 구간 설정 "));
    rangeGroup->setLayout(range);

    btnTest = new QPushButton(QStringLiteral("임시 적용"));
    BtnExec = new QPushButton(QStringLiteral("실 행"));
    Btn_Cancel = new QPushButton(QStringLiteral("닫 기"));
    BtnExec->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch(1);
    buttons->addWidget(BtnExec);
    buttons->addWidget(Btn_Cancel);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addWidget(PageControl1, 1);
    main->addWidget(rangeGroup);
    main->addLayout(buttons);

    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(BtnExec, &QPushButton::clicked, this, [this] { BtnExecClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });
    // Connected after the tabs were added, so the page change caused by adding the first tab never
    // reaches PageChanged; showEvent covers that case.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
    // The size is fixed at the layout's own hint, but never narrower than 420 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

QWidget* TFormSyncTool::BuildShiftPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Title(QStringLiteral("자막을 원하는 시간 만큼 밀고 당길때 쓰이는 작업")));
    edModVal = NumberEdit();
    udUp = new QToolButton;
    udUp->setArrowType(Qt::UpArrow);
    udDown = new QToolButton;
    udDown->setArrowType(Qt::DownArrow);
    // The two small arrow buttons stacked beside the value field act as a spin control;
    // UpDownClick moves the value by 100 ms per click.
    for (QToolButton* b : {udUp, udDown}) b->setFixedSize(18, 12);
    auto* ud = new QVBoxLayout;
    ud->setSpacing(0);
    ud->addWidget(udUp);
    ud->addWidget(udDown);
    auto* row = new QHBoxLayout;
    row->addWidget(edModVal);
    row->addLayout(ud);
    row->addWidget(new QLabel(QStringLiteral("ms  (범위: -9999999 ~ +9999999)")));
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(Note({QStringLiteral("< 입력 수치는 모두 1/1000 초 단위 입니다 (1초 = 1000) >"), QString(),
                       QStringLiteral("구간 설정 : 시작과 종료 위치를 0 로 두면 전체 수정을 합니다"),
                       QStringLiteral("             : 일부만 수정 원할시 실제 싱크 범위를 지정하세요"), QString(),
                       QStringLiteral("※ 구간 작업시 내/외부 값이 같아지지 않도록 주의 (검증작업 필수)")}));
    connect(udUp, &QToolButton::clicked, this, [this] { UpDownClick(true); });
    connect(udDown, &QToolButton::clicked, this, [this] { UpDownClick(false); });
    return page;
}

QWidget* TFormSyncTool::BuildRatePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Title(QStringLiteral("일정 비율로 싱크값을 증가 혹은 감소 시키는 작업")));
    edModStart = NumberEdit();
    edModEnd = NumberEdit();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("싱크 수정값  시작 :")));
    row->addWidget(edModStart);
    row->addWidget(new QLabel(QStringLiteral("종료 :")));
    row->addWidget(edModEnd);
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(Note({QStringLiteral(" 자막에서 두개의 자막줄(싱크)을 선택하여, 영상에서 해당 대사가"),
                       QStringLiteral(" 표시되어야 할 싱크값을 구해 둡니다.  원 자막의 싱크값은 구간"),
                       QStringLiteral(" 설정에 새로 구한 싱크값은 '싱크 수정값'에 입력하고 실행 하세요."), QString(),
                       QStringLiteral(" - 자막이 시간이 지날수록 늦게 혹은 빨리 나오는 경우 사용 가능")}));
    return page;
}

QWidget* TFormSyncTool::BuildFrameRatePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Title(QStringLiteral("프레임율이 다른 동영상에 맞게 자막의 싱크를 자동 조정")));
    cmbSrcRate = new QComboBox;
    cmbSrcRate->setEditable(true);
    cmbSrcRate->addItems(kRates);
    // Only the source box has this empty item. Running the frame-rate conversion with it selected
    // reports an invalid floating point value.
    cmbSrcRate->addItem(QString());
    cmbSrcRate->setCurrentIndex(0);
    cmbDestRate = new QComboBox;
    cmbDestRate->setEditable(true);
    cmbDestRate->addItems(kRates);
    cmbDestRate->setCurrentIndex(3);
    auto* row = new QHBoxLayout;
    row->addWidget(cmbSrcRate);
    row->addWidget(new QLabel(QStringLiteral("→")));
    row->addWidget(cmbDestRate);
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(Note({QString(), QStringLiteral("  프레임율 선택은 사용자의 몫입니다 크크... "), QString(),
                       QStringLiteral("  구간 설정 : 시작과 종료 위치를 0 로 두면 전체 수정을 합니다"),
                       QStringLiteral("               : 일부만 수정 원할시 실제 싱크 범위를 지정하세요")}));
    return page;
}

void TFormSyncTool::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Sets the trial button for the page shown. Until now PageChanged has not run, because of the
    // order of connections in the constructor.
    PageChanged(PageControl1->currentIndex());
    // After the window manager has given the window the focus.
    QTimer::singleShot(0, this, [this] { FocusValueField(); });
}

void TFormSyncTool::hideEvent(QHideEvent* event) {
    DiscardTrial();
    QDialog::hideEvent(event);
}

void TFormSyncTool::FocusValueField() {
    // Only the shift and rate pages have a value field to focus. On the frame-rate page nothing is
    // focused.
    QLineEdit* field = PageControl1->currentIndex() == tpShift  ? edModVal
                       : PageControl1->currentIndex() == tpRate ? edModStart
                                                                : nullptr;
    if (!field) return;
    field->setFocus();
    field->selectAll();
}

// The trial (임시 적용) is available only on the shift page. btnTestClick itself does not check the
// page.
void TFormSyncTool::PageChanged(int page) { btnTest->setEnabled(page == tpShift); }

void TFormSyncTool::UpDownClick(bool up) {
    int32_t v = 0;
    if (!TryStrToInt(edModVal->text(), v)) {
        ShowMessageBox(QStringLiteral("'%1' is not a valid integer value").arg(edModVal->text()), mbOK, mkError);
        return;
    }
    // The sum is computed in 64 bits, so a value near the int32 limit does not wrap. A result past
    // that limit simply fails the next read. "250" with up gives "350"; unreadable text shows an
    // error and stays as it is.
    edModVal->setText(QString::number(int64_t(v) + (up ? 100 : -100)));
}

void TFormSyncTool::DiscardTrial() {
    // Does nothing when the host has been detached or no trial is in the document.
    if (!fHost || !fHost->TrialShiftActive()) return;
    fHost->DiscardTrialShift();
}

void TFormSyncTool::btnTestClick() {
    if (!fHost) return;
    // The previous trial is dropped first, so each trial shifts the document as it was before any
    // trial, by the value now in the field. Trials never add up.
    DiscardTrial();
    try {
        // Read order is value, end, start: when several fields are bad, the first of these gets
        // the message and the focus.
        const int64_t value = ReadInt(edModVal);
        const int64_t end = ReadInt(edEnd);
        const int64_t start = ReadInt(edStart);
        // The cast cannot lose data, since ReadInt only accepts 32-bit values. False from the
        // host, when the document is not filled, shows "nothing to change".
        if (!fHost->TrySyncShift(start, end, int32_t(value))) ShowMessageBox(kNothingToChange, mbOK, mkInformation);
    } catch (const TFieldError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        e.Field->setFocus();
    }
}

void TFormSyncTool::BtnExecClick() {
    if (!fHost) return;
    // Dropping the trial first makes the real change apply to the document without the trial
    // shift, not on top of it.
    DiscardTrial();
    try {
        const int64_t start = ReadInt(edStart);
        const int64_t end = ReadInt(edEnd);
        switch (PageControl1->currentIndex()) {
            case tpShift: fHost->ChangeSyncValue(start, end, int32_t(ReadInt(edModVal))); break;
            case tpRate: {
                const int64_t newStart = ReadInt(edModStart);
                const int64_t newEnd = ReadInt(edModEnd);
                fHost->ChangeSyncRate(start, end, newStart, newEnd);
                break;
            }
            default: {
                // The destination is read before the source, and both go to the host in its (dest,
                // src) parameter order.
                const double dest = ReadRate(cmbDestRate);
                const double src = ReadRate(cmbSrcRate);
                fHost->ChangeFrameRate(start, end, dest, src);
                break;
            }
        }
    } catch (const TFieldError& e) {
        // Only field errors are caught here; whatever the host throws passes on to the caller.
        ShowMessageBox(e.Message, mbOK, mkError);
        e.Field->setFocus();
    }
}
