// Playback commands: play, pause, stop, seeking, jumps with their coalescing, rate, volume, picture size.
#include "media/PlayerControl.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

#include "app/fMsg.h"
#include "document/uTimeCode.h"
#include "media/MediaPanel.h"
#include "media/VideoWindow.h"

int VolumeToAttenuation(int volume) {
    const int v = qBound(0, volume, 10000);
    return int(std::lround(std::log(v + 1.0) * 1085.73)) - 10000;
}

TPlayerControl::TPlayerControl(IMediaHost* host, IMediaLog* log, ICaptionSource* source, TMediaPanel* panel,
                               QObject* parent)
    : QObject(parent),
      fCaption(nullptr),
      fFollower(source, &fCaption),
      fHost(host),
      fLog(log),
      fSource(source),
      fPanel(panel) {
    fCaption.setParent(this);
    fFollower.setParent(this);
    fGraph.setParent(this);
    fPanel->VideoWindow->SetPlayer(&fGraph);

    fCaption.OnDebugMsg = [this](const QString& msg, int level) {
        if (fLog && level <= fLog->LogLevel()) fLog->WriteLog(msg);
    };

    fFollower.CurrentSync = [this](int d) { return GetMovieCurrSync(d); };
    fFollower.LanguageIndex = [this] { return fHost ? fHost->LanguageIndex() : -1; };
    fFollower.MediaActive = [this] { return fGraph.IsActive(); };
    fFollower.Rate = [this] { return fRate; };
    fFollower.LogLevel = [this] { return fLog ? fLog->LogLevel() : 0; };
    fFollower.Log = [this](const QString& line, int level) { LogAbove(level, line); };
    connect(&fFollower, &TCaptionFollower::CaptionPosChanged, fPanel->LblCaptionPos, &QLabel::setText);

    connect(&fGraph, &TMediaPlayer::EndOfStream, this, &TPlayerControl::OnComplete);
    connect(&fGraph, &TMediaPlayer::AsyncDone, this, &TPlayerControl::OnPaused);
    connect(&fGraph, &TMediaPlayer::Notification, this, [this](const QString& name, qint64 p1, qint64 p2) {
        LogAbove(1, QStringLiteral("%1 (P1:%2, P2:%3)").arg(name).arg(p1, 0, 16).arg(p2, 0, 16));
    });
    connect(&fGraph, &TMediaPlayer::ErrorAbort, this, [this](const QString& text) {
        LogAtLeast(1, QStringLiteral("Error Abort"));
        LogAtLeast(1, text);
    });
    connect(&fGraph, &TMediaPlayer::Log, this, [this](const QString& line, int level) { LogAtLeast(level, line); });

    connect(fPanel->VideoWindow, &TVideoWindow::Clicked, this, &TPlayerControl::ActPause);
    connect(fPanel->AlterCaptionWindow, &TCaptionWindow::Clicked, this, &TPlayerControl::ActPause);
    connect(fPanel->VideoWindow, &TVideoWindow::Resized, this, [this] {
        if (!fCaption.Text().isEmpty()) fCaption.DrawAfter(fCaption.Text(), 50);
    });
    connect(fPanel->AlterCaptionWindow, &TCaptionWindow::Resized, this, [this] {
        if (fPanel->AlterCaptionWindow->isVisible() && !fCaption.UseVideoWindow()) {
            fCaption.MovieWidth = fPanel->AlterCaptionWindow->width();
            fCaption.Refresh();
        }
    });
    connect(fPanel->SoundLevel, &QSlider::valueChanged, this, &TPlayerControl::OnSoundLevelChange);
    connect(fPanel->btnMute, &QToolButton::toggled, this, [this] { ApplyMute(); });
    connect(fPanel->btnVolumeReset, &QToolButton::clicked, this, [this] { fPanel->SoundLevel->setValue(8000); });
    connect(fPanel->DSTrackBar1, &QSlider::actionTriggered, this, &TPlayerControl::OnSliderAction);
    connect(fPanel->DSTrackBar1, &QSlider::sliderReleased, this,
            [this] { SetCurrPos(qint64(fPanel->DSTrackBar1->value()) * 1000); });

    fJumpTimer.setSingleShot(true);
    connect(&fJumpTimer, &QTimer::timeout, this, [this] {
        const qint64 target = fJumpTarget;
        fJumpTarget = -1;
        if (target < 0) return;
        // The key frame nearest the target costs no decoding; where it lands is checked when the seek is done,
        // and one too far from the target, or on the wrong side of the start, gives way to the exact frame.
        if (fHost->MediaSettings().JumpKeyTolerance <= 0)
            SeekTo(target, TSeekKind::Exact);
        else if (SeekTo(target, TSeekKind::KeyFrameNearest))
            fJumpCheck = {fJumpFrom, target, true};
    });
    connect(&fGraph, &TMediaPlayer::DurationChanged, this, &TPlayerControl::UpdateStopPos);
    TimerVersion.setInterval(100);
    connect(&TimerVersion, &QTimer::timeout, this, &TPlayerControl::PositionTick);
}

TPlayerControl::~TPlayerControl() { Shutdown(); }

void TPlayerControl::LogAbove(int level, const QString& line) const {
    if (fLog && fLog->LogLevel() > level) fLog->WriteLog(line);
}

void TPlayerControl::LogAtLeast(int level, const QString& line) const {
    if (fLog && fLog->LogLevel() >= level) fLog->WriteLog(line);
}

void TPlayerControl::SetLamp(bool on) {
    if (fPlaying == on) return;
    fPlaying = on;
    emit LampChanged(on);
}

void TPlayerControl::SetPlayStatus(const QString& text) { fPanel->LblPlayStatus->setText(text); }

void TPlayerControl::Init() {
    const TMediaSettings s = fHost->MediaSettings();
    // Every current system here draws through our own video widget (the modern renderer path).
    LogAbove(1, QStringLiteral("Vista/Win7, EVR 을 사용하도록 설정을 변경..."));
    const bool letterBox = s.AspectRatio != 1;
    fPanel->VideoWindow->SetKeepAspectRatio(letterBox);
    emit AspectModeChanged(letterBox);

    fCaption.SetVideoWindow(fPanel->VideoWindow);
    fCaption.SetAlterWindow(fPanel->AlterCaptionWindow);
    fCaption.BackgroundColor = Qt::black;
    QColor outline;
    const QString oc = s.OutlineColor.trimmed();
    if (oc.startsWith(u'#') && oc.size() >= 7)
        outline = QColor(oc.left(7));
    else if (!CaptionColorFromText(oc, outline))
        outline = QColor(oc);
    fCaption.OutLineColor = outline.isValid() ? outline : QColor(0x0F, 0x0F, 0x0F);
    fCaption.Align = s.CaptionViewPosTop ? TCaptionAlign::alTop : TCaptionAlign::alBottom;
    fCaption.Layout = TCaptionLayout::tlCenter;
    fCaption.ScaleWithPicture = s.CaptionScale;
    fPanel->DockAlterWindow(s.CaptionViewPosTop);
    SetAlterWindowMode(s.UseAlterWindow == 1, true);

    fFollower.SetInterval(s.SyncTimer);
    fFollower.FSyncMargin = s.SyncMargin;
    // The position display runs whatever the update check does: it is the editor's own clock.
    TimerVersion.start();
}

void TPlayerControl::Show() {
    const TMediaSettings s = fHost->MediaSettings();
    if (s.CaptionViewPos == 1) {
        fCaption.Align = TCaptionAlign::alTop;
        fCaption.Layout = TCaptionLayout::tlBottom;
    }
    fPanel->SoundLevel->setValue(qBound(0, s.Volume * 100, 10000));
    OnSoundLevelChange(fPanel->SoundLevel->value());
}

void TPlayerControl::Shutdown() {
    fFollower.Stop();
    TimerVersion.stop();
    fJumpTimer.stop();
    if (fGraph.IsActive()) fGraph.Close();
    fCaption.SetUseVideoWindow(false);
    fCaption.SetVideoWindow(nullptr);
    fCaption.StopThread();
}

int TPlayerControl::GetMovieCurrSync(int Default) const {
    if (!fGraph.IsActive()) return Default;
    const qint64 p = fGraph.Position();
    return p < 0 ? Default : int(p);
}

int TPlayerControl::GetDuration() const {
    if (!fGraph.IsActive()) return 0;
    return int(qMax<qint64>(0, fGraph.Duration()));
}

bool TPlayerControl::SetAudioStream(int item) {
    if (!fGraph.IsActive()) return false;
    const bool wasRunning = fGraph.Running();
    const qint64 p = GetMovieCurrSync(0);
    // No stop and no seek around the switch: both selectors hold the inputs they do not pass at the running time
    // of the one they pass, so the new stream goes on from the same position; a flushing seek right behind the
    // switch locks the demuxer's and the queues' streaming threads up on this GStreamer.
    if (!fGraph.SetAudioStream(item)) {
        LogAbove(1, QStringLiteral("AudioStream: #%1 refused").arg(item));
        return false;
    }
    LogAbove(1, QStringLiteral("AudioStream: #%1 at %2").arg(item).arg(p));
    if (wasRunning && !fGraph.Running()) fGraph.Run();
    return true;
}

int TPlayerControl::GetMediaState() const { return int(fGraph.State()); }

qint64 SeekTargetWithin(qint64 pos, qint64 stopMs) {
    if (pos <= 0) return 0;
    // Without a known length there is nothing to hold the target against; the pipeline stops at the end.
    if (stopMs > 0 && pos >= stopMs) return stopMs;
    return pos;
}

bool TPlayerControl::SeekTo(qint64 Pos, TSeekKind kind) {
    if (!fGraph.IsActive()) return false;
    // The length as the pipeline knows it now: media without one in their header learn it while they play.
    UpdateStopPos();
    const qint64 target = SeekTargetWithin(Pos, fStopPosMs);
    bool ok;
    switch (kind) {
        case TSeekKind::Exact: ok = fGraph.SeekAccurate(target); break;
        case TSeekKind::KeyFrameNearest: ok = fGraph.SeekKeyFrame(target, TMediaPlayer::TSnap::Nearest); break;
        default: ok = fGraph.SeekKeyFrame(target); break;
    }
    if (!ok) ShowMessageBox(QStringLiteral("Seek to %1 ms failed").arg(target), mbOK, mkInformation);
    if (!fPlaying) {
        const QSignalBlocker block(fPanel->DSTrackBar1);
        fPanel->DSTrackBar1->setValue(target == 0 ? 0 : int(target / 1000));
    }
    return ok;
}

void TPlayerControl::UpdateStopPos() {
    if (!fGraph.IsActive()) return;
    const qint64 d = fGraph.Duration();
    const qint64 stop = d > 0 ? d : -1;
    if (stop == fStopPosMs) return;
    fStopPosMs = stop;
    fPanel->DSTrackBar1->setRange(0, int(qMax<qint64>(0, stop) / 1000));
    fPanel->LblDuration->setText(QStringLiteral("/ ") + MsToClockText(qMax<qint64>(0, stop)));
}

void TPlayerControl::SetCurrPos(qint64 Pos) { SeekTo(Pos, TSeekKind::KeyFrame); }

void TPlayerControl::SetCurrPosExact(qint64 Pos) { SeekTo(Pos, TSeekKind::Exact); }

void TPlayerControl::OnSliderAction(int action) {
    // Clicks and keys on the slider seek at once; dragging seeks when the handle is let go.
    if (action == QAbstractSlider::SliderMove) return;
    QTimer::singleShot(0, this, [this] { SetCurrPos(qint64(fPanel->DSTrackBar1->value()) * 1000); });
}

void TPlayerControl::ActPlay() {
    if (!fGraph.IsActive()) {
        ActMovieOpen();
        return;
    }
    // At the end, play starts again from the beginning; without a known length there is no end to be at.
    if (fStopPosMs > 0 && fPanel->DSTrackBar1->maximum() - fPanel->DSTrackBar1->value() < 2) SetCurrPos(0);
    fGraph.Run();
    SetLamp(true);
    SetPlayStatus(QStringLiteral("재생 중"));
}

void TPlayerControl::ActPause() {
    if (!fGraph.IsActive()) return;
    if (fPlaying) {
        fGraph.Pause();
        SetLamp(false);
        SetPlayStatus(QStringLiteral("일시정지"));
    } else {
        ActPlay();
    }
}

void TPlayerControl::ActStop() {
    fCaption.SetText(QString());
    if (fGraph.IsActive()) {
        fGraph.Stop();
        fGraph.SeekKeyFrame(0);
        fGraph.Pause();
    }
    {
        const QSignalBlocker block(fPanel->DSTrackBar1);
        fPanel->DSTrackBar1->setValue(0);
    }
    SetLamp(false);
    SetPlayStatus(QStringLiteral("정지"));
    fPanel->LblCurrTime->setText(QStringLiteral("0:00:00"));
    fPanel->LblCaptionPos->setText(QStringLiteral("0000 {0000, 0:00:00}"));
}

void TPlayerControl::OnComplete() {
    if (!fGraph.IsActive() || fGraph.State() == TMediaState::msStopped) return;
    // The pipeline already stands at its end; stopping keeps that position and the last picture.
    fGraph.Stop();
    SetLamp(false);
    SetPlayStatus(QStringLiteral("정지"));
}

void TPlayerControl::ScheduleSeek(qint64 from, qint64 target) {
    if (fJumpTarget < 0) fJumpFrom = from;  // quick presses add up from where the first one started
    fJumpTarget = target;
    fJumpCheck.Armed = false;
    fJumpTimer.start(100);
}

bool TPlayerControl::JumpLandedAstray(qint64 from, qint64 target, qint64 landed, qint64 tolerance) {
    if (target > from ? landed <= from : target < from && landed >= from) return true;
    return qAbs(landed - target) > tolerance;
}

void TPlayerControl::Jump(bool forward) {
    if (!fGraph.IsActive()) return;
    const int distance = fHost->MediaSettings().MoveInterval;
    if (forward)
        LogAbove(1, QStringLiteral("[%1] MoveCompleted = %2")
                        .arg(MediaStateName(fGraph.State()),
                             fMoveCompleted ? QStringLiteral("True") : QStringLiteral("False")));
    if (FImmediateJumps || (fMoveCompleted && (!fPlaying || fGraph.Running()))) {
        // A jump still waiting for its seek is where the next one starts from, so quick presses add up.
        const qint64 p = fJumpTarget >= 0 ? fJumpTarget : GetMovieCurrSync(-1);
        if (p == -1) return;
        const int noted = fBuffering;
        if (fPlaying) fMoveCompleted = false;
        fBuffering = 0;
        ScheduleSeek(p, qMax<qint64>(0, forward ? p + distance + noted : p + noted - distance));
    } else {
        fBuffering += forward ? distance : -distance;
        LogAbove(1, QStringLiteral("Buffering = %1").arg(fBuffering));
    }
}

void TPlayerControl::ActMoveBack() { Jump(false); }

void TPlayerControl::ActMoveFront() { Jump(true); }

void TPlayerControl::OnPaused() {
    if (fJumpCheck.Armed) {
        fJumpCheck.Armed = false;
        const qint64 landed = fGraph.Position();
        if (landed >= 0 &&
            JumpLandedAstray(fJumpCheck.From, fJumpCheck.Target, landed, fHost->MediaSettings().JumpKeyTolerance)) {
            LogAbove(1, QStringLiteral("Jump to %1 landed on %2: exact seek").arg(fJumpCheck.Target).arg(landed));
            SetCurrPosExact(fJumpCheck.Target);
            return;  // the exact seek reports its own completion
        }
    }
    fMoveCompleted = true;
    if (fBuffering > 0 && fPlaying && fGraph.Running()) {
        const int p = GetMovieCurrSync(-1);
        if (p == -1) return;
        fMoveCompleted = false;
        const int noted = fBuffering;
        fBuffering = 0;
        ScheduleSeek(p, qint64(p) + noted);
    }
}

void TPlayerControl::ApplyRate(double rate) {
    if (fGraph.SetRate(rate)) fRate = rate;
    fHost->ShowRateStatus(QString::asprintf("Rate : %.02f", fRate));
}

void TPlayerControl::ActFastPlay() {
    if (!fGraph.IsActive() || fRate >= 10.0) return;
    double r = fRate + 0.05;
    if (std::fabs(r - 1.0) < 0.02) r = 1.0;
    ApplyRate(r);
}

void TPlayerControl::ActSlowPlay() {
    if (!fGraph.IsActive() || fRate <= 0.1) return;
    double r = fRate - 0.05;
    if (std::fabs(r - 1.0) < 0.02) r = 1.0;
    ApplyRate(r);
}

void TPlayerControl::ActNormalPlay() {
    if (fGraph.IsActive() && fRate != 1.0) ApplyRate(1.0);
}

void TPlayerControl::SetGraphVolume(int value) { fGraph.SetVolumeAttenuation(VolumeToAttenuation(value)); }

void TPlayerControl::OnSoundLevelChange(int value) {
    fPanel->LblVolume->setText(value == 0 ? QStringLiteral("0%") : QStringLiteral("%1%").arg(value / 100));
    if (!fPanel->btnMute->isChecked()) SetGraphVolume(value);
}

void TPlayerControl::ApplyMute() {
    if (!fGraph.IsActive()) return;
    if (fPanel->btnMute->isChecked())
        fGraph.SetVolumeAttenuation(-10000);
    else
        SetGraphVolume(fPanel->SoundLevel->value());
}

void TPlayerControl::ActSoundUp() {
    const int v = fPanel->SoundLevel->value();
    if (v < 10000) fPanel->SoundLevel->setValue(v > 9500 ? 10000 : v + 500);
}

void TPlayerControl::ActSoundDown() {
    const int v = fPanel->SoundLevel->value();
    if (v > 0) fPanel->SoundLevel->setValue(qMax(0, v - 500));
}

void TPlayerControl::ActSoundMute() { fPanel->btnMute->toggle(); }

void TPlayerControl::ActLetterBox() {
    fPanel->VideoWindow->SetKeepAspectRatio(true);
    // The caption is laid out at the picture's size as shown.
    if (!fCaption.Text().isEmpty()) fCaption.Refresh();
    emit AspectModeChanged(true);
}

void TPlayerControl::ActStretched() {
    fPanel->VideoWindow->SetKeepAspectRatio(false);
    if (!fCaption.Text().isEmpty()) fCaption.Refresh();
    emit AspectModeChanged(false);
}

void TPlayerControl::SetVideoWidthScale(int num, int den) {
    if (!fGraph.IsActive() || den == 0) return;
    fHost->SetVideoColumnWidth(fCaption.MovieWidth * num / den + 2);
}

void TPlayerControl::PositionTick() {
    if (fGraph.IsActive()) {
        // Demuxers that estimate the length learn the real one while playing, not always with a message. Asked
        // once a second: the query goes through every element of the pipeline.
        const qint64 ms = fGraph.Position();
        if (ms < 0 || ms / 1000 != fShownSec || fStopPosMs < 0) UpdateStopPos();
        if (ms >= 0 && ms != fShownMs) {
            fShownMs = ms;
            fPanel->edSyncPosition->setText(QString::number(ms));
            if (ms / 1000 != fShownSec) {
                fShownSec = ms / 1000;
                fPanel->LblCurrTime->setText(SecondsToClockText(fShownSec));
            }
        }
        // The slider follows the picture while playing, unless the user holds it.
        if (ms >= 0 && fPlaying && !fPanel->DSTrackBar1->Dragging()) {
            const QSignalBlocker block(fPanel->DSTrackBar1);
            fPanel->DSTrackBar1->setValue(int(ms / 1000));
        }
    }
    emit PositionTicked();
}

void TPlayerControl::SetCaptionStyle(const QFont& font, const QColor& colour, TCaptionAlignment alignment,
                                     const TCaptionMargin& margin) {
    fCaption.Alignment = alignment;
    fCaption.Margin = margin;
    fCaption.SetFont(font, colour);
}

void TPlayerControl::ForgetShownCaption() {
    fCaption.SetText(QString());
    fFollower.FSmiOutSync = -1;
}

void TPlayerControl::CaptionSourceChanged() {
    // The lookup counts whatever it finds as a change, and nothing found before the position clears the overlay.
    constexpr int kNothingShown = std::numeric_limits<int>::max();
    fFollower.Recheck();
    // No lookup (no media, a document without syncs): nothing of the old document may stay on screen.
    if (fFollower.FSmiOutSync == kNothingShown) {
        ForgetShownCaption();
        fPanel->LblCaptionPos->setText(QStringLiteral("0000 {0000, 0:00:00}"));
    }
}

void TPlayerControl::PaintCaptionPreview(QImage& bmp, const QString& text) { fCaption.PaintBmp(bmp, text); }
