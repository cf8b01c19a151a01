// The audio lane of the main window: the lane under the video, its peaks job, and the hooks to the player and the
// document.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "media/WaveLane.h"
#include "document/ShotList.h"
#include "media/ShotJob.h"
#include "media/WavePeaks.h"

class TFormMain;
class QLabel;

class TFormMainWave : public QObject {
    Q_OBJECT
public:
    explicit TFormMainWave(TFormMain* form);
    ~TFormMainWave() override;

    // Puts the lane under the video and binds it to the player; reads WAVE_LANE and WAVE_SPAN.
    void Install();
    TWaveLane* Lane() const { return fLane; }
    QLabel* ProgressLabel() const { return fProgress; }
    TWavePeaksJob& Job() { return fJob; }
    // The setting; the lane shows only when it is on and the media has sound.
    bool LaneWanted() const { return fWanted; }
    void SetLaneWanted(bool on);
    // The media the peaks belong to (empty: none).
    QString PeaksFile() const { return fFile; }

    // Syncs of the language box's language in [fromMs, toMs], read from the document.
    void Marks(qint64 fromMs, qint64 toMs, std::vector<TLaneMark>& out) const;

    // One frame of the open video in ms: as its stream declares it, else the smallest step between pictures shown
    // one after the other in playback (40 until two have been seen); 10 for media without picture.
    int FrameMs() const;

    // Frames a second of the open film, for timing in frames: the shot list's rate, else the rate the stream declares,
    // else the one seen in playback; the fallback rate (23.976) without a film.
    double FrameRate() const;

    // F2/F3: with SHOT_SNAP on and a shot change within SHOT_ZONE frames, a start goes onto the cut and an end
    // SHOT_END frames before it; otherwise, with WAVE_SNAP on, the stamp moves to the nearest rise (F2) or fall (F3)
    // of the envelope within 200 ms. The status bar says what was snapped and by how much.
    int SnapStamp(int t, bool clear);
    // A lane marker dragged to ms, with SHOT_SNAP on: where it goes near a shot change (the status bar says so once
    // it is dropped).
    qint64 SnapDrag(qint64 ms, bool clear, bool dropped);

    // The shot changes of the open film (empty: none known yet, or no film).
    const TShotList& Shots() const { return fShots; }
    void SetShots(TShotList shots) { fShots = std::move(shots); }

    // The film's shot changes: scanned in the background after it opens (or read from the cache), found at the
    // SHOT_SENSITIVITY setting, with the hand edits over them.
    TShotJob& ShotJob() { return fShotJob; }
    QLabel* ShotProgressLabel() const { return fShotProgress; }
    // Finds the cuts again in the scan so far (after a new batch, a finished scan, a changed setting or a hand edit).
    void RebuildShots();
    // A cut at the frame shown at the playhead, and the removal of the cut nearest the playhead within two frames;
    // both kept in the cache. False when there was nothing to do (no film, a cut already there, none near).
    bool AddShotAtPlayhead();
    bool RemoveShotAtPlayhead();
    // Shot changes in [fromMs, toMs] for the lane.
    void ShotMarks(qint64 fromMs, qint64 toMs, std::vector<qint64>& out) const;

    // The player's 100 ms tick: a newly opened or closed medium, playing or paused.
    void PlayerTick();

private:
    void UpdateVisibility();
    TFormMain* fForm;
    QPointer<TWaveLane> fLane;  // a child of the media panel, which may go first
    QLabel* fProgress = nullptr;
    TWavePeaksJob fJob;
    QString fFile;
    bool fWanted = true;
    bool fNoAudio = false;
    qint64 fLastPts = -1;
    int fFrameMs = 0;  // 0: not seen yet
    quint64 fLastSeek = 0;  // the player's seek count at the last picture
    TShotList fShots;
    TShotJob fShotJob;
    QLabel* fShotProgress = nullptr;
    TShotScan fScan;  // of fFile, whole or as far as the scan has come
    bool fScanDone = false;
    // Cuts found so far at fCutsSensitivity in frames [0, fCutsUpTo): a new batch is measured from there on.
    QVector<qint64> fCuts;
    size_t fCutsUpTo = 0;
    int fCutsSensitivity = -1;
    TShotEdits fEdits;
};
