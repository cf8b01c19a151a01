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
    fWave = QImage();
    update();
}

void TWaveLane::ClearPeaks() {
    fPeaks.reset();
    fWave = QImage();
    fDragging = false;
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
    const bool moved = GridColumnAt(ms - fSpanMs / 2) != GridColumnAt(ViewStartMs());
    fPosition = ms;
    if (moved) update();
}

void TWaveLane::SetSpanMs(int ms) {
    ms = std::clamp(ms, MinSpanMs, MaxSpanMs);
    if (ms == fSpanMs) return;
    fSpanMs = ms;
    fWave = QImage();
    update();
}

qint64 TWaveLane::GridColumnAt(qint64 ms) const {
    return qint64(std::llround(double(ms) * std::max(1, width()) / fSpanMs));
}

void TWaveLane::UpdateWaveLayer(qint64 col) {
    const int w = width(), h = height();
    // Half a window to spare ahead: playing, the layer is shifted and drawn on once per half window moved.
    const int cw = w + std::max(1, w / 2);
    if (fWave.size() != QSize(cw, h) || fWaveSpan != fSpanMs) {
        fWave = QImage(cw, h, QImage::Format_ARGB32_Premultiplied);
        fWaveSpan = fSpanMs;
        fWaveCol0 = col;
        DrawWaveColumns(0, cw);
        return;
    }
    if (col >= fWaveCol0 && col + w <= fWaveCol0 + cw) return;
    // Forward the spare width goes ahead of the window, backward behind it.
    const qint64 newCol0 = col > fWaveCol0 ? col : col + w - cw;
    const qint64 shift = newCol0 - fWaveCol0;
    fWaveCol0 = newCol0;
    if (std::abs(shift) >= cw) {
        DrawWaveColumns(0, cw);
        return;
    }
    const int keep = cw - int(std::abs(shift));
    const int bytes = 4;
    for (int y = 0; y < h; ++y) {
        uchar* row = fWave.scanLine(y);
        if (shift > 0)
            std::memmove(row, row + shift * bytes, size_t(keep) * bytes);
        else
            std::memmove(row - shift * bytes, row, size_t(keep) * bytes);
    }
    if (shift > 0)
        DrawWaveColumns(keep, cw);
    else
        DrawWaveColumns(0, int(-shift));
}

void TWaveLane::DrawWaveColumns(int fromX, int toX) {
    // Written pixel by pixel: a column is a run of one opaque colour, which a painter would take far longer to lay.
    const int h = height(), mid = h / 2;
    const QRgb wave = kWave.rgba(), axis = kAxis.rgba();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(fWave.scanLine(y));
        std::fill(row + fromX, row + toX, y == mid ? axis : QRgb(0));
    }
    if (!fPeaks) return;
    const double scale = (mid - 2) / 32767.0;
    const double msPerColumn = double(fSpanMs) / std::max(1, width());
    for (int x = fromX; x < toX; ++x) {
        const qint64 k = fWaveCol0 + x;
        const qint64 a = std::llround(double(k) * msPerColumn), b = std::max(a + 1, std::llround((k + 1) * msPerColumn));
        const int peak = fPeaks->MaxIn(a, b);
        if (peak <= 0) continue;
        const int dy = std::max(1, int(peak * scale));
        for (int y = std::max(0, mid - dy); y <= std::min(h - 1, mid + dy); ++y)
            reinterpret_cast<QRgb*>(fWave.scanLine(y))[x] = wave;
    }
}

qint64 TWaveLane::MsAtX(int x) const {
    return ViewStartMs() + qint64(std::llround(double(x) * fSpanMs / std::max(1, width())));
}

int TWaveLane::XAtMs(qint64 ms) const { return int(std::llround(double(ms - ViewStartMs()) * width() / fSpanMs)); }

void TWaveLane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), kBack);
    if (!fPeaks) return;
    const qint64 from = ViewStartMs(), to = from + fSpanMs;

    // Spans and markers first, the envelope over them, the playhead on top.
    fMarks.clear();
    if (MarksSource) MarksSource(from - fSpanMs, to, fMarks);
    if (fDragging)
        for (TLaneMark& m : fMarks)
            if (m.Key == fDragMark.Key) m.Ms = fDragMs;
    QFontMetrics fm(font());
    for (size_t i = 0; i < fMarks.size(); ++i) {
        const TLaneMark& m = fMarks[i];
        if (m.Clear) continue;
        const qint64 end = i + 1 < fMarks.size() ? fMarks[i + 1].Ms : to;
        const int x0 = std::max(0, XAtMs(m.Ms)), x1 = std::min(w, XAtMs(end));
        if (x1 <= 0 || x0 >= w || x1 <= x0) continue;
        p.fillRect(x0, 0, x1 - x0, h, kSpan);
        if (!m.Text.isEmpty() && x1 - x0 > 12) {
            p.setPen(QColor(220, 230, 220));
            // Widths in steps of 16 px: a span entering or leaving at an edge changes its width at every frame,
            // and each new width would be elided and shaped again.
            const int room = x1 - x0 - 5;
            const QPair<QString, int> key(m.Text, room < 16 ? room : room / 16 * 16);
            auto it = fElided.constFind(key);
            if (it == fElided.cend()) {
                if (fElided.size() > 256) fElided.clear();
                QStaticText text(fm.elidedText(m.Text, Qt::ElideRight, key.second));
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), font());
                it = fElided.insert(key, text);
            }
            p.drawStaticText(QPoint(x0 + 3, 1), *it);
        }
    }
    const qint64 col = GridColumnAt(from);
    UpdateWaveLayer(col);
    p.drawImage(QPoint(0, 0), fWave, QRect(int(col - fWaveCol0), 0, w, h));
    // Shot changes: thin lines under the syncs, with a notch at the foot so they read apart from the envelope.
    fShots.clear();
    if (ShotsSource) ShotsSource(from, to, fShots);
    for (qint64 t : fShots) {
        const int x = XAtMs(t);
        if (x < 0 || x >= w) continue;
        p.setPen(QPen(kShot, 1));
        p.drawLine(x, 0, x, h);
        p.fillRect(x - 2, h - 5, 5, 5, kShot);
    }
    for (const TLaneMark& m : fMarks) {
        const int x = XAtMs(m.Ms);
        if (x < -1 || x > w) continue;
        p.setPen(QPen(m.Clear ? kClear : kStart, 2));
        p.drawLine(x, 0, x, h);
    }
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
    if (e->type() == QEvent::FontChange) fElided.clear();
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
        update();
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
    update();
}
