// TWaveLane: a strip under the video with the audio envelope around the playback position, the playhead and the
// syncs of one language as markers. It reads positions and marks through functions the window binds; it changes
// nothing itself and reports seeks and marker drags as signals.
#pragma once

#include <QHash>
#include <QPair>
#include <QStaticText>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "media/WavePeaks.h"

// One sync of the chosen language: a caption's start (Text = its first line) or the sync that clears it.
struct TLaneMark {
    qint64 Ms = 0;
    bool Clear = false;
    QString Text;
    int Key = -1;  // the window's handle of the sync (its body node), given back with a drag
};

class TWaveLane : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinSpanMs = 2000;
    static constexpr int MaxSpanMs = 60000;
    static constexpr int DefaultSpanMs = 10000;

    explicit TWaveLane(QWidget* parent = nullptr);

    void SetPeaks(std::shared_ptr<const TWavePeaks> peaks);
    void ClearPeaks();
    bool HasPeaks() const { return fPeaks != nullptr; }
    const TWavePeaks* Peaks() const { return fPeaks.get(); }

    // The marks in [fromMs, toMs], in time order; asked at every paint.
    std::function<void(qint64 fromMs, qint64 toMs, std::vector<TLaneMark>& out)> MarksSource;
    // Where a dragged marker goes for the pointer's time ms (dropped: the button was released); unset, or with Shift
    // held, the marker follows the pointer.
    std::function<qint64(const TLaneMark& mark, qint64 ms, bool dropped)> SnapDrag;
    // The shot changes in [fromMs, toMs] (times of their first frames); asked at every paint.
    std::function<void(qint64 fromMs, qint64 toMs, std::vector<qint64>& out)> ShotsSource;
    // The playback position; polled while following.
    std::function<qint64()> PositionSource;

    // Follows PositionSource at the given interval while on (smooth playback); a seek shows at the next poll.
    void SetFollowing(bool on, int intervalMs = 30);
    // A picture frame has come: while following, the lane moves with it (one screen update for both) and the
    // timer waits for frames that stop coming. FramePtsMs is the frame's time (no position asked of the
    // pipeline at every frame); without it the lane asks PositionSource.
    void FrameShown(qint64 FramePtsMs = -1);
    void SetPosition(qint64 ms);
    qint64 Position() const { return fPosition; }
    int SpanMs() const { return fSpanMs; }
    void SetSpanMs(int ms);

    // Geometry of the window: the playhead sits at the middle.
    qint64 ViewStartMs() const { return fPosition - fSpanMs / 2; }
    qint64 MsAtX(int x) const;
    int XAtMs(qint64 ms) const;

    // The marks the last paint drew.
    const std::vector<TLaneMark>& PaintedMarks() const { return fMarks; }
    // The shot changes the last paint drew.
    const std::vector<qint64>& PaintedShots() const { return fShots; }

    QSize sizeHint() const override { return {320, 72}; }
    QSize minimumSizeHint() const override { return {80, 40}; }

signals:
    void SeekRequested(qint64 ms);
    // A marker was dragged from fromMs and dropped at toMs (already differs from fromMs).
    void MarkDragged(int key, qint64 fromMs, qint64 toMs);

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Poll();
    // The column of the absolute pixel grid (column k covers [k·span/width, (k+1)·span/width) ms) at the window's
    // left edge: the envelope is drawn on that grid so that a drawn column stays right as the window moves.
    qint64 GridColumnAt(qint64 ms) const;
    // The layer of axis and envelope covering the columns [col, col + width()), updated by drawing only the
    // columns it lacks.
    void UpdateWaveLayer(qint64 col);
    void DrawWaveColumns(int fromX, int toX);
    const TLaneMark* MarkNear(int x);
    qint64 DragTarget(const QMouseEvent* e, bool dropped) const;
    std::shared_ptr<const TWavePeaks> fPeaks;
    std::vector<TLaneMark> fMarks;  // of the last paint
    std::vector<qint64> fShots;     // of the last paint
    qint64 fPosition = 0;
    int fSpanMs = DefaultSpanMs;
    QTimer fFollow;
    int fFollowMs = 30;
    // Axis and envelope on transparency, some width to spare ahead of the window; its first column on the grid.
    QImage fWave;
    qint64 fWaveCol0 = 0;
    int fWaveSpan = 0;
    // Captions' first lines cut to a span's width: shaping them again at every paint costs a third of it.
    QHash<QPair<QString, int>, QStaticText> fElided;  // laid out once, drawn at every frame
    // The marker being dragged.
    bool fDragging = false;
    TLaneMark fDragMark;
    qint64 fDragMs = 0;
};
