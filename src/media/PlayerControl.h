// TPlayerControl: the main window's playback commands over TMediaPlayer, the overlay and the caption follower.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "media/CaptionFollower.h"
#include "media/CaptionText.h"
#include "media/MediaInterfaces.h"
#include "media/MediaPlayer.h"

class TMediaPanel;

class TPlayerControl : public QObject {
    Q_OBJECT
public:
    // None of the interfaces is owned; they must outlive the control. The panel's widgets are driven here.
    TPlayerControl(IMediaHost* host, IMediaLog* log, ICaptionSource* source, TMediaPanel* panel,
                   QObject* parent = nullptr);
    ~TPlayerControl() override;

    // Window creation: renderer, aspect, overlay settings, follower interval, position display.
    void Init();
    // Window show: caption band position as a number, saved volume.
    void Show();
    // Window close: follower stopped, graph released, overlay stopped.
    void Shutdown();

    void MovieOpen(const QString& FileName);
    int GetMovieCurrSync(int Default) const;
    int GetDuration() const;
    void SetCurrPos(qint64 Pos);       // nearest key frame
    void SetCurrPosExact(qint64 Pos);  // the exact frame
    int GetMediaState() const;
    void SetAlterWindowMode(bool Use, bool Force);
    // Width items of the video menu: the video column becomes MovieWidth × num / den + 2.
    void SetVideoWidthScale(int num, int den);

    // The audio streams of the open media for the audio menu (names, active one from 0); -1 when there is
    // nothing to choose between.
    int GetAudioStreams(QStringList& names, int& active) const { return fGraph.AudioStreams(names, active); }
    // The audio menu's item `item` (from 1): the stream is switched and playback goes on from where it was (paused
    // stays paused). False when there is no such stream.
    bool SetAudioStream(int item);

    bool IsActive() const { return fGraph.IsActive(); }
    bool Playing() const { return fPlaying; }  // the play lamp
    QString MovieFileName;
    double FRate() const { return fRate; }

    // The document's caption style: font, colour, line alignment and margins.
    void SetCaptionStyle(const QFont& font, const QColor& colour, TCaptionAlignment alignment,
                         const TCaptionMargin& margin);
    // The caption on screen came from a document that is gone: clear it; the next tick finds the new one.
    void ForgetShownCaption();
    // The document under the overlay changed: the caption is looked up again now and booked for its own frame, while
    // the one on screen stays until then (clearing it first would blank a frame or two of a caption that goes on).
    void CaptionSourceChanged();
    // The sync list's preview of a caption's overlay text, drawn as the overlay draws it.
    void PaintCaptionPreview(QImage& bmp, const QString& text);
    // One tick of the caption follower now.
    void FollowCaption() { fFollower.Tick(); }

    // For tests and diagnostics: the pipeline and the follower to look at, the overlay to look at or adjust.
    const TMediaPlayer& Graph() const { return fGraph; }
    TCaptionText& Caption() { return fCaption; }
    const TCaptionFollower& Follower() const { return fFollower; }

    // Jump state, kept for the life of the control (open and close leave it): the last jump has been carried out;
    // distance in ms that waits to be applied.
    bool MoveCompleted() const { return fMoveCompleted; }
    int Buffering() const { return fBuffering; }
    // Jumps go out at once (current systems); false coalesces jumps that come faster than seeks finish.
    bool FImmediateJumps = true;

public slots:
    void ActMovieOpen();
    void ActMovieClose();
    void ActPlay();
    void ActPause();
    void ActStop();
    void ActMoveBack();
    void ActMoveFront();
    void ActFastPlay();
    void ActSlowPlay();
    void ActNormalPlay();
    void ActSoundUp();
    void ActSoundDown();
    void ActSoundMute();
    void ActLetterBox();
    void ActStretched();
    // The 100 ms position display.
    void PositionTick();

signals:
    void LampChanged(bool on);
    void AspectModeChanged(bool letterBox);
    // Once per position display tick, for whatever else rides on that timer.
    void PositionTicked();

private:
    void LogAbove(int level, const QString& line) const;
    void LogAtLeast(int level, const QString& line) const;
    void SetLamp(bool on);
    void SetPlayStatus(const QString& text);
    void Jump(bool forward);
    void ScheduleSeek(qint64 from, qint64 target);
    void UpdateStopPos();
    void OnComplete();
    void OnPaused();
    void OnSoundLevelChange(int value);
    void ApplyMute();
    void SetGraphVolume(int value);
    void ApplyRate(double rate);
    void OnSliderAction(int action);
    enum class TSeekKind { KeyFrame, KeyFrameNearest, Exact };
    // A jump from `from` to `target` that landed on `landed` went the wrong way or further than `tolerance`.
    static bool JumpLandedAstray(qint64 from, qint64 target, qint64 landed, qint64 tolerance);
    bool SeekTo(qint64 Pos, TSeekKind kind);

    TMediaPlayer fGraph;
    TCaptionText fCaption;
    TCaptionFollower fFollower;
    bool fMoveCompleted = true;
    int fBuffering = 0;
    IMediaHost* fHost;
    IMediaLog* fLog;
    ICaptionSource* fSource;
    TMediaPanel* fPanel;
    bool fPlaying = false;
    double fRate = 1.0;
    qint64 fStopPosMs = -1;  // the length as last known, -1 while unknown
    qint64 fShownMs = -1, fShownSec = -1;
    qint64 fJumpTarget = -1;
    qint64 fJumpFrom = 0;
    // The jump whose seek is under way, checked when it is done.
    struct {
        qint64 From = 0, Target = 0;
        bool Armed = false;
    } fJumpCheck;
    QTimer fJumpTimer;
    QTimer TimerVersion;
};

// The target of a seek to Pos: 0 at or before the start, the end at or beyond a known length (stopMs > 0).
qint64 SeekTargetWithin(qint64 pos, qint64 stopMs);

// Attenuation in hundredths of a decibel for a volume slider position 0..10000.
int VolumeToAttenuation(int volume);
