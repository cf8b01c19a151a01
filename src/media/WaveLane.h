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
    // The marks or the shot changes are not what the lane drew: it asks for them again at its next paint.
    void Refresh();
    void ClearPeaks();
    bool HasPeaks() const { return fPeaks != nullptr; }
    const TWavePeaks* Peaks() const { return fPeaks.get(); }

    // The marks in [fromMs, toMs] and the last one before fromMs (a caption begun earlier still fills the lane up
    // to its end), in time order. Asked when the lane draws a stretch it has not drawn before, and after Refresh().
    std::function<void(qint64 fromMs, qint64 toMs, std::vector<TLaneMark>& out)> MarksSource;
    // Where a dragged marker goes for the pointer's time ms (dropped: the button was released); unset, or with Shift
    // held, the marker follows the pointer.
    std::function<qint64(const TLaneMark& mark, qint64 ms, bool dropped)> SnapDrag;
    // The shot changes in [fromMs, toMs] (times of their first frames); asked as the marks are.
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

    // Geometry of the window: the playhead sits at the middle. Times are placed on the absolute pixel grid (column
    // k covers [k·span/width, (k+1)·span/width) ms), so that whatever the lane drew stays right as it moves.
    qint64 ViewStartMs() const { return fPosition - fSpanMs / 2; }
    qint64 MsAtX(int x) const;
    int XAtMs(qint64 ms) const;

    // The marks shown, as of the last paint (from a window's width before the window to its end).
    std::vector<TLaneMark> PaintedMarks() const;
    // The shot changes shown, as of the last paint.
    std::vector<qint64> PaintedShots() const;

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
    // The grid column of a time, and the one at the window's left edge.
    qint64 GridColumnAt(qint64 ms) const;
    qint64 ViewColumn() const;
    // The picture of the lane less its playhead covering the columns [col, col + width()), updated by drawing only
    // the columns it lacks: playing, a frame costs one copy of it.
    void UpdateLayer(qint64 col);
    void FetchMarks();
    void DrawLayerColumns(int fromX, int toX);
    const QStaticText& Label(const QString& text, int room);
    const TLaneMark* MarkNear(int x);
    qint64 DragTarget(const QMouseEvent* e, bool dropped) const;
    std::shared_ptr<const TWavePeaks> fPeaks;
    std::vector<TLaneMark> fMarks;  // over the layer's stretch
    std::vector<qint64> fShots;     // over the layer's stretch
    qint64 fPosition = 0;
    int fSpanMs = DefaultSpanMs;
    QTimer fFollow;
    int fFollowMs = 30;
    // Some width to spare ahead of the window; its first column on the grid; drawn from the marks and peaks of now.
    // Drawn at the screen's pixel ratio rounded up, so that labels and lines stay sharp on a high-density screen;
    // a grid column is fLayerScale pixels of it.
    QImage fLayer;
    int fLayerScale = 1;
    qint64 fLayerCol0 = 0;
    bool fLayerStale = true;
    // Captions' first lines cut to a span's width: shaping them again costs more than all the rest of a stretch.
    QHash<QPair<QString, int>, QStaticText> fElided;
    // The marker being dragged.
    bool fDragging = false;
    TLaneMark fDragMark;
    qint64 fDragMs = 0;
};
