#include "media/WaveLane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kGrabPx = 4;  // how near a press must be to a marker to take it
const QColor kBack(24, 26, 30);
const QColor kWave(90, 170, 230);
const QColor kAxis(60, 64, 72);
const QColor kStart(80, 210, 120);
const QColor kClear(230, 90, 80);
const QColor kSpanSeeThrough(80, 210, 120, 40);
// The span over the plain background, worked out once: a solid fill instead of a blend at every frame.
const QColor kSpan = [] {
    const double a = kSpanSeeThrough.alphaF();
    auto mix = [a](int over, int under) { return int(std::lround(over * a + under * (1 - a))); };
    return QColor(mix(kSpanSeeThrough.red(), kBack.red()), mix(kSpanSeeThrough.green(), kBack.green()),
                  mix(kSpanSeeThrough.blue(), kBack.blue()));
}();
const QColor kHead(255, 220, 60);
const QColor kShot(200, 130, 255);
// While frames come, the timer only stands in for frames that stop coming (a still or an audio-only stretch).
constexpr int kFrameWaitMs = 100;
}  // namespace

TWaveLane::TWaveLane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(72);
    setMouseTracking(true);
    connect(&fFollow, &QTimer::timeout, this, [this] {
        if (fFollow.interval() != fFollowMs) fFollow.start(fFollowMs);
        Poll();
    });
    fFollow.setTimerType(Qt::PreciseTimer);
}

void TWaveLane::SetPeaks(std::shared_ptr<const TWavePeaks> peaks) {
    fPeaks = std::move(peaks);
    Refresh();
}

void TWaveLane::ClearPeaks() {
    fPeaks.reset();
    fDragging = false;
    Refresh();
}

void TWaveLane::Refresh() {
    fLayerStale = true;
    update();
}

void TWaveLane::SetFollowing(bool on, int intervalMs) {
    if (on) {
        // Asked again while following (the window asks at every tick), the timer keeps its rhythm.
        if (fFollow.isActive() && fFollowMs == intervalMs) return;
        fFollowMs = intervalMs;
        fFollow.start(intervalMs);
    } else {
        fFollow.stop();
        Poll();  // the last position after a pause or a seek
    }
}

void TWaveLane::FrameShown(qint64 FramePtsMs) {
    if (!fFollow.isActive()) return;
    fFollow.start(std::max(fFollowMs, kFrameWaitMs));
    if (FramePtsMs >= 0)
        SetPosition(FramePtsMs);
    else
        Poll();
}

void TWaveLane::Poll() {
    if (PositionSource) SetPosition(PositionSource());
}

void TWaveLane::SetPosition(qint64 ms) {
    if (ms == fPosition) return;
    // A move of less than a pixel would repaint the same picture.
    const bool moved = GridColumnAt(ms) != GridColumnAt(fPosition);
    fPosition = ms;
    if (moved) update();
}

void TWaveLane::SetSpanMs(int ms) {
    ms = std::clamp(ms, MinSpanMs, MaxSpanMs);
    if (ms == fSpanMs) return;
    fSpanMs = ms;
    Refresh();
}

qint64 TWaveLane::GridColumnAt(qint64 ms) const {
    // Rounded the same way on both sides of zero, so that a time keeps its distance in columns to another.
    return qint64(std::floor(double(ms) * std::max(1, width()) / fSpanMs + 0.5));
}

qint64 TWaveLane::ViewColumn() const { return GridColumnAt(fPosition) - width() / 2; }

qint64 TWaveLane::MsAtX(int x) const {
    return ViewStartMs() + qint64(std::llround(double(x) * fSpanMs / std::max(1, width())));
}

int TWaveLane::XAtMs(qint64 ms) const {
    const qint64 x = GridColumnAt(ms) - ViewColumn();
    return int(std::clamp<qint64>(x, -(1 << 28), 1 << 28));
}

std::vector<TLaneMark> TWaveLane::PaintedMarks() const {
    std::vector<TLaneMark> shown;
    const qint64 from = ViewStartMs() - fSpanMs, to = ViewStartMs() + fSpanMs;
    for (const TLaneMark& m : fMarks)
        if (m.Ms >= from && m.Ms <= to) shown.push_back(m);
    return shown;
}

std::vector<qint64> TWaveLane::PaintedShots() const {
    std::vector<qint64> shown;
    const qint64 from = ViewStartMs(), to = ViewStartMs() + fSpanMs;
    for (qint64 t : fShots)
        if (t >= from && t <= to) shown.push_back(t);
    return shown;
}

void TWaveLane::UpdateLayer(qint64 col) {
    const int w = width(), h = height();
    // Half a window to spare ahead: playing, the layer is shifted and drawn on once per half window moved.
    const int cw = w + std::max(1, w / 2);
    const int scale = std::max(1, int(std::ceil(devicePixelRatioF())));
    // A new span comes with Refresh(); a new width or pixel ratio changes the picture's size.
    if (fLayerStale || fLayer.size() != QSize(cw, h) * scale) {
        if (fLayer.size() != QSize(cw, h) * scale) fLayer = QImage(QSize(cw, h) * scale, QImage::Format_RGB32);
        fLayer.setDevicePixelRatio(scale);
        fLayerScale = scale;
        fLayerCol0 = col;
        fLayerStale = false;
        FetchMarks();
        DrawLayerColumns(0, cw);
        return;
    }
    if (col >= fLayerCol0 && col + w <= fLayerCol0 + cw) return;
    // Forward the spare width goes ahead of the window, backward behind it.
    const qint64 newCol0 = col > fLayerCol0 ? col : col + w - cw;
    const qint64 shift = newCol0 - fLayerCol0;
    fLayerCol0 = newCol0;
    FetchMarks();
    if (std::abs(shift) >= cw) {
        DrawLayerColumns(0, cw);
        return;
    }
    const size_t columnBytes = size_t(4) * scale, keptBytes = (cw - size_t(std::abs(shift))) * columnBytes;
    const size_t shiftBytes = size_t(std::abs(shift)) * columnBytes;
    for (int y = 0; y < fLayer.height(); ++y) {
        uchar* row = fLayer.scanLine(y);
        if (shift > 0)
            std::memmove(row, row + shiftBytes, keptBytes);
        else
            std::memmove(row + shiftBytes, row, keptBytes);
    }
    if (shift > 0)
        DrawLayerColumns(cw - int(shift), cw);
    else
        DrawLayerColumns(0, int(-shift));
}

void TWaveLane::FetchMarks() {
    const int w = std::max(1, width());
    const double msPerColumn = double(fSpanMs) / w;
    const int cw = fLayer.width() / fLayerScale;
    // A few columns either side for the width of a line; the marks reach a window further, where the spans
    // that begin in the layer may end.
    const qint64 margin = qint64(std::ceil(4 * msPerColumn));
    const qint64 from = qint64(std::floor(fLayerCol0 * msPerColumn)) - margin;
    const qint64 to = qint64(std::ceil((fLayerCol0 + cw) * msPerColumn)) + margin;
    fMarks.clear();
    if (MarksSource) MarksSource(from, to + fSpanMs, fMarks);
    if (fDragging)
        for (TLaneMark& m : fMarks)
            if (m.Key == fDragMark.Key) m.Ms = fDragMs;
    fShots.clear();
    if (ShotsSource) ShotsSource(from, to, fShots);
}

const QStaticText& TWaveLane::Label(const QString& text, int room) {
    const QPair<QString, int> key(text, room);
    auto it = fElided.constFind(key);
    if (it == fElided.cend()) {
        if (fElided.size() > 256) fElided.clear();
        QStaticText label(QFontMetrics(font()).elidedText(text, Qt::ElideRight, room));
        label.setTextFormat(Qt::PlainText);
        label.prepare(QTransform(), font());
        it = fElided.insert(key, label);
    }
    return *it;
}

void TWaveLane::DrawLayerColumns(int fromX, int toX) {
    const int w = width(), h = height(), mid = h / 2, cw = fLayer.width() / fLayerScale;
    // Far-off times are brought near the layer: nothing beyond a window's width either side of it can show.
    auto layerX = [&](qint64 ms) {
        return int(std::clamp<qint64>(GridColumnAt(ms) - fLayerCol0, -2 * w - 16, cw + 2 * w));
    };
    {
        // Spans and their labels first, the envelope over them, then shot changes and markers.
        QPainter p(&fLayer);
        p.setClipRect(fromX, 0, toX - fromX, h);
        p.fillRect(fromX, 0, toX - fromX, h, kBack);
        p.setPen(QColor(220, 230, 220));
        p.setFont(font());
        for (size_t i = 0; i < fMarks.size(); ++i) {
            const TLaneMark& m = fMarks[i];
            if (m.Clear) continue;
            // A span whose end was not asked for ends beyond the layer.
            const int x0 = layerX(m.Ms), x1 = i + 1 < fMarks.size() ? layerX(fMarks[i + 1].Ms) : cw + 2 * w;
            if (x1 <= fromX || x0 >= toX || x1 <= x0) continue;
            p.fillRect(std::max(x0, fromX), 0, std::min(x1, toX) - std::max(x0, fromX), h, kSpan);
            // The label is cut to its span (or a window, for longer ones) and scrolls with it.
            const int room = std::min(x1 - x0, w) - 5;
            if (!m.Text.isEmpty() && room > 7) p.drawStaticText(QPoint(x0 + 3, 1), Label(m.Text, room));
        }
    }
    // Written pixel by pixel: a column is a run of one opaque colour, which a painter would take far longer to lay.
    const int s = fLayerScale;
    const QRgb wave = kWave.rgb(), axis = kAxis.rgb();
    auto fill = [&](int x0, int x1, int y0, int y1, QRgb colour) {  // grid columns [x0, x1), rows [y0, y1]
        for (int y = y0 * s; y < (y1 + 1) * s; ++y) {
            auto* row = reinterpret_cast<QRgb*>(fLayer.scanLine(y));
            std::fill(row + x0 * s, row + x1 * s, colour);
        }
    };
    fill(fromX, toX, mid, mid, axis);
    if (fPeaks) {
        const double rowsPerLevel = (mid - 2) / 32767.0;
        const double msPerColumn = double(fSpanMs) / std::max(1, w);
        for (int x = fromX; x < toX; ++x) {
            const qint64 k = fLayerCol0 + x;
            const qint64 a = std::llround(double(k) * msPerColumn);
            const qint64 b = std::max(a + 1, std::llround((k + 1) * msPerColumn));
            const int peak = fPeaks->MaxIn(a, b);
            if (peak <= 0) continue;
            const int dy = std::max(1, int(peak * rowsPerLevel));
            fill(x, x + 1, std::max(0, mid - dy), std::min(h - 1, mid + dy), wave);
        }
    }
    QPainter p(&fLayer);
    p.setClipRect(fromX, 0, toX - fromX, h);
    // Shot changes: thin lines under the syncs, with a notch at the foot so they read apart from the envelope.
    for (qint64 t : fShots) {
        const int x = layerX(t);
        if (x + 3 < fromX || x - 3 >= toX) continue;
        p.setPen(QPen(kShot, 1));
        p.drawLine(x, 0, x, h);
        p.fillRect(x - 2, h - 5, 5, 5, kShot);
    }
    for (const TLaneMark& m : fMarks) {
        const int x = layerX(m.Ms);
        if (x + 3 < fromX || x - 3 >= toX) continue;
        p.setPen(QPen(m.Clear ? kClear : kStart, 2));
        p.drawLine(x, 0, x, h);
    }
}

void TWaveLane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (!fPeaks) {
        p.fillRect(rect(), kBack);
        return;
    }
    const qint64 col = ViewColumn();
    UpdateLayer(col);
    const int s = fLayerScale;
    p.drawImage(QRectF(0, 0, w, h), fLayer, QRectF(double(col - fLayerCol0) * s, 0, double(w) * s, double(h) * s));
    // The playhead: a line with a small flag at the top, so it stays visible over a marker.
    const int hx = XAtMs(fPosition);
    p.setPen(QPen(kHead, 2));
    p.drawLine(hx, 0, hx, h);
    p.setPen(Qt::NoPen);
    p.setBrush(kHead);
    const QPoint flag[3] = {{hx - 5, 0}, {hx + 5, 0}, {hx, 6}};
    p.drawPolygon(flag, 3);
}

void TWaveLane::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        fElided.clear();
        Refresh();
    }
    QWidget::changeEvent(e);
}

void TWaveLane::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(e);
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return e->accept();
    // Wheel forward zooms in: a shorter window.
    SetSpanMs(int(std::lround(fSpanMs * std::pow(0.8, steps))));
    e->accept();
}

const TLaneMark* TWaveLane::MarkNear(int x) {
    const TLaneMark* best = nullptr;
    int bestD = kGrabPx + 1;
    for (const TLaneMark& m : fMarks) {
        const int d = std::abs(XAtMs(m.Ms) - x);
        if (d < bestD) best = &m, bestD = d;
    }
    return best;
}

void TWaveLane::mousePressEvent(QMouseEvent* e) {
    if (!fPeaks || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const int x = int(e->position().x());
    if (const TLaneMark* m = MarkNear(x); m && m->Key >= 0) {
        fDragging = true;
        fDragMark = *m;
        fDragMs = m->Ms;
        return;
    }
    emit SeekRequested(std::max<qint64>(0, MsAtX(x)));
}

void TWaveLane::mouseMoveEvent(QMouseEvent* e) {
    const int x = int(e->position().x());
    if (fDragging) {
        fDragMs = DragTarget(e, false);
        Refresh();
        return;
    }
    const TLaneMark* m = fPeaks ? MarkNear(x) : nullptr;
    setCursor(m ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

qint64 TWaveLane::DragTarget(const QMouseEvent* e, bool dropped) const {
    const qint64 ms = std::max<qint64>(0, MsAtX(int(e->position().x())));
    if (!SnapDrag || (e->modifiers() & Qt::ShiftModifier)) return ms;
    return std::max<qint64>(0, SnapDrag(fDragMark, ms, dropped));
}

void TWaveLane::mouseReleaseEvent(QMouseEvent* e) {
    if (!fDragging || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    fDragging = false;
    fDragMs = DragTarget(e, true);
    if (fDragMs != fDragMark.Ms) emit MarkDragged(fDragMark.Key, fDragMark.Ms, fDragMs);
    Refresh();
}
