/*
 * Measures how late the user presses F2 after hearing a click, and offers the value that cancels
 * it. StartTest builds a click track of ClickCount clicks from MakeClickTimes, starts it and
 * starts a 50 ms poll. keyPressEvent hands each non-repeated F2 to Press, which turns it into a
 * play position at the key event's moment. ClickForPress matches that position to the latest
 * earlier click within a second, and each click's delay in ms is kept once. Poll calls Finish when
 * the track ends; Finish summarises the delays with ReactionStats, turns down runs with too few
 * presses or too wide a spread, and otherwise offers minus the median for the Apply button. reject
 * stops the poll and the track before the dialog closes.
 */
#include "tools/fReactionTest.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "media/ClickTrack.h"
#include "workspace/InputMoment.h"
#include "workspace/SyncStamp.h"

namespace {

// Nanoseconds per millisecond: click times, positions and event moments are all in ns, and delays
// are reported in ms.
constexpr int64_t kMs = 1000000;

// Precondition: sorted is ascending and not empty, and q is in [0, 1]. Example: {100, 120, 140,
// 200} with q 0.25 gives at 0.75, lo 0, hi 1, so 100 + 20 × 0.75 = 115. With a single value, lo
// and hi are both 0 and that value is returned.
double Quantile(const std::vector<double>& sorted, double q) {
    // Linear between the two nearest ranks.
    const double at = q * double(sorted.size() - 1);
    const size_t lo = size_t(std::floor(at));
    // Clamping hi keeps q = 1 (at equal to the last index) from reading one past the end; the
    // fraction is 0 there anyway.
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

// The help label's text, with the click count filled in so that it matches ClickCount.
QString HelpText(int clicks) {
    return QStringLiteral(
               "시작을 누르면 클릭 소리가 불규칙한 간격으로 %1번 납니다.\n"
               "소리가 들릴 때마다 F2 키를 누르세요.")
        .arg(clicks);
}

}  // namespace

// The vector is taken by value, so the sort leaves the caller's list in press order. Example:
// {220, 180, 200} sorts to {180, 200, 220}, giving Median 200, Q1 190 (at 0.5) and Q3 210 (at
// 1.5). An empty list returns all zeros with Count 0.
TReactionStats ReactionStats(std::vector<double> delaysMs) {
    TReactionStats s;
    if (delaysMs.empty()) return s;
    std::sort(delaysMs.begin(), delaysMs.end());
    s.Count = int(delaysMs.size());
    s.Median = Quantile(delaysMs, 0.5);
    s.Q1 = Quantile(delaysMs, 0.25);
    s.Q3 = Quantile(delaysMs, 0.75);
    return s;
}

// Precondition: clicksNs is ascending. upper_bound finds the first click strictly after the press,
// and the step back gives the latest click at or before it. Example with clicks at 1 s and 3 s: a
// press at 3.4 s gives index 1, a press at 2.2 s is 1.2 s after the 1 s click and gives -1, and a
// press at 0.5 s gives -1.
int ClickForPress(const std::vector<int64_t>& clicksNs, int64_t positionNs) {
    auto it = std::upper_bound(clicksNs.begin(), clicksNs.end(), positionNs);
    if (it == clicksNs.begin()) return -1;
    --it;
    // A press exactly one second after its click is already turned down.
    if (positionNs - *it >= 1000 * kMs) return -1;
    return int(it - clicksNs.begin());
}

// Reading of the settings file is not involved here; a run only touches fTarget, and only through
// Apply.
TFormReactionTest::TFormReactionTest(QLineEdit* target, QWidget* parent) : QDialog(parent), fTarget(target) {
    setWindowTitle(QStringLiteral("반응 시간 측정"));
    TInputMoment::Instance();  // presses are timed at their event, not when they are handled

    LblHelp = new QLabel(HelpText(ClickCount));
    LblProgress = new QLabel(QStringLiteral(" "));
    LblResult = new QLabel(QStringLiteral(" "));
    LblResult->setWordWrap(true);
    // Room for the two result lines from the start: the window keeps its size.
    LblResult->setMinimumHeight(LblResult->fontMetrics().lineSpacing() * 2 + 4);
    BtnStart = new QPushButton(QStringLiteral("시작"));
    BtnApply = new QPushButton(QStringLiteral("적용"));
    BtnCancel = new QPushButton(QStringLiteral("취소"));
    // Apply stays disabled until Finish has produced an offer, and StartTest disables it again for
    // each new run.
    BtnApply->setEnabled(false);
    // Enter and space must not press a button while the user is tapping F2.
    for (QPushButton* b : {BtnStart, BtnApply, BtnCancel}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(BtnStart, &QPushButton::clicked, this, &TFormReactionTest::StartTest);
    // The offer is written as decimal text; with a null target the dialog still closes as
    // accepted.
    connect(BtnApply, &QPushButton::clicked, this, [this] {
        if (!fHasOffer) return;
        if (fTarget) fTarget->setText(QString::number(fOffer));
        accept();
    });
    // Cancel goes through the overridden reject so that the poll and the sound stop as well.
    connect(BtnCancel, &QPushButton::clicked, this, &TFormReactionTest::reject);

    // The timer only checks for the end of the track; presses arrive through keyPressEvent.
    // StartTest starts it, and Finish and reject stop it.
    fPoll = new QTimer(this);
    fPoll->setInterval(50);
    connect(fPoll, &QTimer::timeout, this, &TFormReactionTest::Poll);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnStart);
    buttons->addStretch(1);
    buttons->addWidget(BtnApply);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(8);
    main->addWidget(LblHelp);
    main->addWidget(LblProgress);
    main->addWidget(LblResult);
    main->addStretch(1);
    main->addLayout(buttons);
    // With every button unable to take focus, the dialog itself must hold focus for F2 to reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint().expandedTo(QSize(360, 170)));
}

TFormReactionTest::~TFormReactionTest() = default;

// Before the first run the static empty list stands in, so callers always get a valid reference. A
// finished run keeps its track, so its clicks stay readable.
const std::vector<int64_t>& TFormReactionTest::Clicks() const {
    static const std::vector<int64_t> none;
    return fTrack ? fTrack->Clicks() : none;
}

void TFormReactionTest::StartTest() {
    // A nonzero Seed is used as it is, for repeatable runs. The random seed has its low bit set,
    // so it is never 0 and is never mistaken for "no seed".
    const uint32_t seed = Seed != 0 ? Seed : QRandomGenerator::global()->generate() | 1u;
    // Each run replaces the previous track; the unique_ptr destroys the old one.
    fTrack = std::make_unique<TClickTrack>(MakeClickTimes(ClickCount, seed), SinkDescription, DeviceSink);
    fDelaysMs.clear();
    // One flag per click, so each click counts at most once however often F2 is pressed.
    fAnswered.assign(size_t(ClickCount), false);
    fHasOffer = false;
    BtnApply->setEnabled(false);
    LblResult->setText(QStringLiteral(" "));
    QString error;
    // On failure the track is dropped, so Press and Poll do nothing. The error is shown, and the
    // Start button stays enabled for another try.
    if (!fTrack->Start(error)) {
        fTrack.reset();
        LblResult->setText(error);
        return;
    }
    BtnStart->setEnabled(false);
    LblHelp->setText(HelpText(ClickCount));
    LblProgress->setText(QStringLiteral("측정 중... 0 / %1").arg(ClickCount));
    // The focus is taken back here, since the click on Start does not move it (the buttons take no
    // focus).
    setFocus();
    fPoll->start();
}

// Presses are ignored while no track plays or while no position sample is available.
void TFormReactionTest::Press(int64_t eventNs) {
    if (!fTrack || !fTrack->Playing()) return;
    int64_t positionNs = 0, readNs = 0;
    if (!fTrack->PositionSample(positionNs, readNs)) return;
    // The position is that of the sound the user hears now (GStreamer has taken the output's reported latency off
    // it), and the stamping code reads the same kind of position at the press. So the delay measured against it is
    // exactly what the stamp is off by; taking the latency off again would count it twice.
    const int64_t at = PositionAtEvent(positionNs, readNs, eventNs, 1.0, true);
    const int click = ClickForPress(fTrack->Clicks(), at);
    if (click < 0 || fAnswered[size_t(click)]) return;  // a stray or second press for the same click
    fAnswered[size_t(click)] = true;
    // Example: a click at 5,000,000,000 ns with at = 5,230,000,000 ns gives a delay of 230 ms. A
    // press made before the sound reaches the user maps to an earlier click, or to none.
    fDelaysMs.push_back(double(at - fTrack->Clicks()[size_t(click)]) / double(kMs));
    LblProgress->setText(QStringLiteral("측정 중... %1 / %2").arg(fDelaysMs.size()).arg(ClickCount));
}

// F2 is consumed even when it auto-repeats: holding the key neither counts again nor reaches the
// dialog's own key handling.
void TFormReactionTest::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2) {
        if (!event->isAutoRepeat()) {
            // A negative moment means none was recorded for this event, and the current
            // steady-clock time stands in.
            const qint64 eventNs = TInputMoment::Instance().CurrentNs();
            Press(eventNs >= 0 ? eventNs : TInputMoment::NowNs());
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The run ends when the track reports its end, or when a position sample has reached EndNs. A
// failed sample on its own does not end the run.
void TFormReactionTest::Poll() {
    if (!fTrack) return;
    int64_t positionNs = 0, readNs = 0;
    if (fTrack->Ended() || (fTrack->PositionSample(positionNs, readNs) && positionNs >= fTrack->EndNs())) Finish();
}

// The latency and the failure flag are read before Stop is called on the track. The track itself
// is kept, so Clicks and Track stay readable after the run.
void TFormReactionTest::Finish() {
    fPoll->stop();
    const int64_t latencyNs = fTrack ? fTrack->LatencyNs() : 0;
    const bool failed = fTrack && fTrack->Failed();
    if (fTrack) fTrack->Stop();
    // Start is enabled again on every outcome, so a rejected run can be repeated at once.
    BtnStart->setEnabled(true);
    LblProgress->setText(QStringLiteral("측정 끝: %1 / %2").arg(fDelaysMs.size()).arg(ClickCount));
    const TReactionStats s = ReactionStats(fDelaysMs);
    if (failed) {
        // Presses against a track that stopped playing measure nothing.
        LblResult->setText(QStringLiteral("오디오 출력에 실패했습니다. 다시 측정하세요."));
        emit Finished();
        return;
    }
    // At least three of every four clicks must be answered. Example: with ClickCount 20, 15
    // presses give 60 ≥ 60 and pass, while 14 give 56 and fail.
    if (s.Count * 4 < ClickCount * 3) {
        LblResult->setText(QStringLiteral("누른 횟수가 너무 적습니다 (%1 / %2, 4번에 3번 이상 눌러야 합니다). "
                                          "다시 측정하세요.")
                               .arg(s.Count)
                               .arg(ClickCount));
        emit Finished();
        return;
    }
    // The spread is the interquartile range rounded to whole ms. Example: Q1 190.4 and Q3 340.6
    // give 150, which still passes, and 151 would fail.
    const long spread = std::lround(s.Q3 - s.Q1);
    if (spread > kMaxSpreadMs) {
        LblResult->setText(QStringLiteral("누른 때가 너무 고르지 않습니다 (사분위 범위 %1 ms, %2 ms 이하여야 "
                                          "합니다). 소리를 듣고 누르며 다시 측정하세요.")
                               .arg(spread)
                               .arg(kMaxSpreadMs));
        emit Finished();
        return;
    }
    // A stamp is the position plus this value: a press late by the median is cancelled by its negative.
    fOffer = -int(std::lround(s.Median));
    fHasOffer = true;
    BtnApply->setEnabled(true);
    LblResult->setText(QStringLiteral("지연 중앙값 %1 ms, 사분위 범위 %2 ms (%3 ~ %4 ms)\n"
                                      "출력 지연 %5 ms 반영됨. 적용하면 S 조정값이 %6 ms가 됩니다.")
                           .arg(std::lround(s.Median))
                           .arg(spread)
                           .arg(std::lround(s.Q1))
                           .arg(std::lround(s.Q3))
                           .arg(latencyNs / kMs)
                           .arg(fOffer));
    // Finished is emitted on every path out of Finish, whether the run was rejected or yields an
    // offer.
    emit Finished();
}

// Stops the poll and the sound before the dialog closes; the Cancel button and closing the dialog
// both arrive here.
void TFormReactionTest::reject() {
    fPoll->stop();
    if (fTrack) fTrack->Stop();
    QDialog::reject();
}
