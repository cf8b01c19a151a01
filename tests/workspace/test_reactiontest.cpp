// The reaction-time window: its statistics, how presses are matched to clicks, and whole runs answered by a
// tapper that presses F2 a known time after each click is heard, from the settings window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <set>

#include "WindowEnv.h"
#include "app/Env.h"
#include "document/TextFile.h"
#include "media/ClickTrack.h"
#include "tools/fReactionTest.h"
#include "tools/fSetting.h"
#include "workspace/InputMoment.h"

namespace {

constexpr int64_t kMs = 1000000;

// Presses F2 on the window `offsetMs` after each click comes out of the track, carrying that moment as the key
// event's own time (the steady clock's milliseconds, as the display server gives them), so a late timer or a busy
// GUI thread does not move the press. Click 0 gets a second press shortly after and one stray press comes before
// the first click; both must be ignored. With a list of offsets, click i is answered after offsets[i] ms, or not at
// all when that is negative.
class TTapper : public QObject {
public:
    TTapper(TFormReactionTest& form, int offsetMs) : TTapper(form, std::vector<int>{offsetMs}) {}
    TTapper(TFormReactionTest& form, std::vector<int> offsetsMs) : fForm(form), fOffsetsMs(std::move(offsetsMs)) {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(2);
        connect(&fTimer, &QTimer::timeout, this, &TTapper::Tick);
        fTimer.start();
    }

private:
    void Post(int64_t atNs) {
        auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        press->setTimestamp(ulong(atNs / kMs));
        QCoreApplication::postEvent(&fForm, press);
    }
    void Tick() {
        const TClickTrack* track = fForm.Track();
        int64_t pos = 0, read = 0;
        if (!track || !track->PositionSample(pos, read)) return;
        const auto& clicks = track->Clicks();
        if (!fStray && pos > 300 * kMs && pos < clicks[0] - 300 * kMs) {
            fStray = true;
            Post(TInputMoment::NowNs());
        }
        if (fNext >= clicks.size()) return;
        // Only from a position that is moving near the click: a starting pipeline reports a stale one.
        if (pos < clicks[fNext] - 300 * kMs) return;
        const int offsetMs = fOffsetsMs[fNext % fOffsetsMs.size()];
        if (offsetMs < 0) {
            ++fNext;
            return;
        }
        const int64_t at = read + (clicks[fNext] - pos) + offsetMs * kMs;
        if (TInputMoment::NowNs() < at) return;
        Post(at);
        if (fNext == 0) Post(at + 40 * kMs);
        ++fNext;
    }

    TFormReactionTest& fForm;
    std::vector<int> fOffsetsMs;
    QTimer fTimer;
    size_t fNext = 0;
    bool fStray = false;
};

class ReactionTestWindow : public WindowEnvTest {
protected:
    // Opens the measuring window from the settings window's button, set to a short track into a clocked fake sink.
    TFormReactionTest* Open(TFormSetting& form, const QString& sink = QStringLiteral("fakesink sync=true")) {
        form.BtnReactionTest->click();
        auto* dialog = form.findChild<TFormReactionTest*>();
        if (!dialog) return nullptr;
        dialog->ClickCount = 8;
        dialog->Seed = 7;
        dialog->SinkDescription = sink;
        return dialog;
    }
    // Runs the track to its end with a tapper at offsetMs; false when the run never finished.
    bool Run(TFormReactionTest& dialog, int offsetMs) { return Run(dialog, std::vector<int>{offsetMs}); }
    bool Run(TFormReactionTest& dialog, const std::vector<int>& offsetsMs) {
        QSignalSpy finished(&dialog, &TFormReactionTest::Finished);
        dialog.BtnStart->click();
        TTapper tapper(dialog, offsetsMs);
        return finished.wait(60000);
    }
};

}  // namespace

TEST(ReactionStats, MedianAndQuartiles) {
    const struct {
        std::vector<double> delays;
        int count;
        double median, q1, q3;
    } cases[] = {
        {{}, 0, 0, 0, 0},
        {{200}, 1, 200, 200, 200},
        {{300, 100}, 2, 200, 150, 250},
        {{250, 120, 400, 130, 140}, 5, 140, 130, 250},  // unsorted, one slow press does not move the median far
        {{100, 110, 120, 130}, 4, 115, 107.5, 122.5},
    };
    for (const auto& c : cases) {
        const TReactionStats s = ReactionStats(c.delays);
        EXPECT_EQ(s.Count, c.count) << c.delays.size();
        EXPECT_DOUBLE_EQ(s.Median, c.median) << c.delays.size();
        EXPECT_DOUBLE_EQ(s.Q1, c.q1) << c.delays.size();
        EXPECT_DOUBLE_EQ(s.Q3, c.q3) << c.delays.size();
    }
}

TEST(ReactionPresses, EachPressAnswersTheLatestClickWithinASecond) {
    const std::vector<int64_t> clicks{1000 * kMs, 2000 * kMs, 3500 * kMs};
    const struct {
        int64_t atMs;
        int click;
    } cases[] = {{0, -1},   {999, -1},  {1000, 0}, {1250, 0}, {1999, 0}, {2000, 1},
                 {2999, 1}, {3000, -1}, {3600, 2}, {4499, 2}, {4500, -1}};
    for (const auto& c : cases) EXPECT_EQ(ClickForPress(clicks, c.atMs * kMs), c.click) << c.atMs;
    EXPECT_EQ(ClickForPress({}, 500 * kMs), -1);
}

TEST(ReactionClicks, IrregularGapsRepeatableFromTheSeed) {
    const std::vector<int64_t> a = MakeClickTimes(20, 7);
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a[0], 1000 * kMs);
    std::set<int64_t> gaps;
    for (size_t i = 1; i < a.size(); ++i) {
        const int64_t gap = a[i] - a[i - 1];
        EXPECT_GE(gap, 800 * kMs);
        EXPECT_LE(gap, 1600 * kMs);
        gaps.insert(gap);
    }
    EXPECT_GT(gaps.size(), 10u);  // not a steady beat a user could follow
    EXPECT_EQ(MakeClickTimes(20, 7), a);
    EXPECT_NE(MakeClickTimes(20, 8), a);
}

TEST_F(ReactionTestWindow, TheTappersDelayIsOfferedAndApplyFillsTheStartField) {
    // The tapper presses a fixed time after the click comes out, as the track's position (which GStreamer has
    // already moved back by the output latency it reports) shows it. A sink reporting 40 ms of latency must then
    // still give the tapper's offset: taking the latency off again would offer 40 ms too little.
    const struct {
        int offsetMs;
        const char* sink;
        int latencyMs;
    } cases[] = {
        {120, "fakesink sync=true", 0},
        {250, "fakesink sync=true", 0},
        {120, "fakesink sync=true render-delay=40000000", 40},
    };
    StartEnv();
    for (const auto& c : cases) {
        TFormSetting form;
        form.FormShow();
        form.edDelay->setText(QStringLiteral("0"));
        const QString iniBefore = ReadTextFile(prog + QStringLiteral("Calvetta.ini"));
        TFormReactionTest* dialog = Open(form, QLatin1String(c.sink));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Run(*dialog, c.offsetMs)) << c.sink;
        ASSERT_TRUE(dialog->HasOffer()) << dialog->LblResult->text().toStdString();
        // A stamp is the position plus the setting: the delay is cancelled by its negative.
        EXPECT_NEAR(dialog->Offer(), -c.offsetMs, 5) << c.sink;
        const QString result = dialog->LblResult->text();
        EXPECT_TRUE(result.contains(QStringLiteral("지연 중앙값")));
        EXPECT_TRUE(result.contains(QStringLiteral("출력 지연 %1 ms").arg(c.latencyMs))) << result.toStdString();
        EXPECT_TRUE(dialog->LblProgress->text().contains(QStringLiteral("8 / 8")))
            << dialog->LblProgress->text().toStdString();
        if (qEnvironmentVariableIsSet("CALVETTA_GRAB")) {
            dialog->grab().save(QStringLiteral("/tmp/reaction.png"));
            form.grab().save(QStringLiteral("/tmp/setting.png"));
        }
        dialog->BtnApply->click();
        EXPECT_EQ(form.edDelay->text(), QString::number(dialog->Offer()));
        // Only the field changed: the file waits for the settings window's own store.
        EXPECT_EQ(ReadTextFile(prog + QStringLiteral("Calvetta.ini")), iniBefore);
    }
}

TEST_F(ReactionTestWindow, CancelLeavesTheFieldAlone) {
    StartEnv();
    TFormSetting form;
    form.FormShow();
    form.edDelay->setText(QStringLiteral("-70"));
    TFormReactionTest* dialog = Open(form);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Run(*dialog, 150));
    ASSERT_TRUE(dialog->HasOffer());
    dialog->BtnCancel->click();
    EXPECT_EQ(form.edDelay->text(), QStringLiteral("-70"));
}

TEST_F(ReactionTestWindow, TooFewPressesOfferNothing) {
    StartEnv();
    TFormSetting form;
    form.FormShow();
    form.edDelay->setText(QStringLiteral("-70"));
    TFormReactionTest* dialog = Open(form);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy finished(dialog, &TFormReactionTest::Finished);
    dialog->BtnStart->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(dialog->HasOffer());
    EXPECT_FALSE(dialog->BtnApply->isEnabled());
    EXPECT_EQ(dialog->LblResult->text(),
              QStringLiteral("누른 횟수가 너무 적습니다 (0 / 8, 4번에 3번 이상 눌러야 합니다). 다시 측정하세요."));
    EXPECT_EQ(form.edDelay->text(), QStringLiteral("-70"));
}

// Presses that answer too few clicks, or follow them at no steady delay (a key pressed at its own pace), give a
// median that means nothing: no value is offered, and the window says why.
TEST_F(ReactionTestWindow, UntrustworthyRunsOfferNothingAndSayWhy) {
    const struct {
        std::vector<int> offsetsMs;
        const char* why;  // empty: the run is trusted
    } cases[] = {
        {{120, 120, 120, 120, 120, -1, -1, -1}, "누른 횟수가 너무 적습니다 (5 / 8"},
        {{120, 120, 120, 120, 120, 120, -1, -1}, ""},
        {{100, 500}, "누른 때가 너무 고르지 않습니다 (사분위 범위 400 ms, 150 ms 이하여야 합니다)"},
        {{100, 180}, ""},
    };
    StartEnv();
    for (const auto& c : cases) {
        TFormSetting form;
        form.FormShow();
        form.edDelay->setText(QStringLiteral("-70"));
        TFormReactionTest* dialog = Open(form);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Run(*dialog, c.offsetsMs)) << c.why;
        const std::string result = dialog->LblResult->text().toStdString();
        if (*c.why) {
            EXPECT_FALSE(dialog->HasOffer()) << result;
            EXPECT_FALSE(dialog->BtnApply->isEnabled());
            EXPECT_NE(result.find(c.why), std::string::npos) << result;
        } else {
            EXPECT_TRUE(dialog->HasOffer()) << result;
            EXPECT_TRUE(dialog->BtnApply->isEnabled());
        }
        dialog->BtnCancel->click();
        EXPECT_EQ(form.edDelay->text(), QStringLiteral("-70"));
    }
}

// Without a sound device nobody hears the clicks: the run does not start and the window says so.
TEST_F(ReactionTestWindow, WithoutASoundDeviceNothingIsMeasured) {
    StartEnv();
    TFormSetting form;
    form.FormShow();
    TFormReactionTest* dialog = Open(form, QString());
    ASSERT_NE(dialog, nullptr);
    dialog->DeviceSink = QStringLiteral("calvettanodevicesink");
    dialog->BtnStart->click();
    EXPECT_EQ(dialog->LblResult->text(),
              QStringLiteral("소리 장치를 열 수 없습니다. 클릭 소리가 나지 않으면 측정할 수 없습니다."));
    EXPECT_EQ(dialog->Track(), nullptr);
    EXPECT_FALSE(dialog->HasOffer());
    EXPECT_FALSE(dialog->BtnApply->isEnabled());
    EXPECT_TRUE(dialog->BtnStart->isEnabled());
}

TEST_F(ReactionTestWindow, AnOutputThatCannotOpenIsSaidAndOffersNothing) {
    StartEnv();
    TFormSetting form;
    form.FormShow();
    TFormReactionTest* dialog = Open(form, QStringLiteral("filesink location=/nonexistent-folder/clicks.raw"));
    ASSERT_NE(dialog, nullptr);
    dialog->BtnStart->click();
    EXPECT_EQ(dialog->LblResult->text(), QStringLiteral("오디오 출력을 열 수 없습니다."));
    EXPECT_EQ(dialog->Track(), nullptr);
    EXPECT_TRUE(dialog->BtnStart->isEnabled());
    EXPECT_FALSE(dialog->BtnApply->isEnabled());
}
