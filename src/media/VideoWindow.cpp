// Video widget: frames from the player, letter box, caption picture at its normalised placement.
#include "media/VideoWindow.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "media/MediaPlayer.h"
#include "media/ShmPicture.h"

namespace {
// A caption without a due time waits at most this long for a new frame; a still picture must not hold it.
constexpr int kPendingLimitMs = 80;
// A caption with a due time that no frame has taken is shown once the playback is this far past it
// (a picture that stopped, or a stream with fewer frames than that).
constexpr int kDueSlackMs = 200;

bool ScaledInto(const QRectF& band, const QImage& caption) {
    return qAbs(band.width() - caption.width()) > 0.5 || qAbs(band.height() - caption.height()) > 0.5;
}

// A caption laid out at the size shown is copied as it is; one of another size is scaled smoothly.
void DrawCaption(QPainter& p, const QRectF& band, const QImage& caption) {
    const bool scaled = ScaledInto(band, caption);
    p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    p.setOpacity(0.98);
    if (scaled)
        p.drawImage(band, caption);
    else
        p.drawImage(band.topLeft().toPoint(), caption);
    p.setOpacity(1.0);
}
}  // namespace

// The native window the shared pictures are put on. It paints nothing itself: an expose puts the picture again.
// Mouse presses go on to the video window.
class TPictureSurface : public QWidget {
public:
    explicit TPictureSurface(TVideoWindow* owner) : QWidget(owner), fOwner(owner) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override { fOwner->PutAgain(); }

private:
    TVideoWindow* fOwner;
};

TVideoWindow::TVideoWindow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(16, 16);
    fShm = TShmPictures::Open();
    if (fShm) fSurface = new TPictureSurface(this);
    fPendingTimer.setSingleShot(true);
    fPendingTimer.setTimerType(Qt::PreciseTimer);
    connect(&fPendingTimer, &QTimer::timeout, this, [this] {
        if (!fHasPending) return;
        if (fPendingDue >= 0 && fPlayer && fPlayer->Running()) {
            const qint64 pos = fPlayer->Position();
            if (pos >= 0 && pos < fPendingDue + kDueSlackMs) {
                fPendingTimer.start(20);
                return;
            }
        }
        ApplyPending();
        if (!PresentShared()) update();
    });
}

bool TVideoWindow::PicturesShared() const { return fSurfaceOn; }

bool TVideoWindow::CheckSurface() {
    if (fSurfaceChecked || !fSurface) return fSurface != nullptr;
    fSurfaceChecked = true;
    if (!fShm->Suits(uint32_t(fSurface->winId()))) {
        delete fSurface;
        fSurface = nullptr;
    }
    return fSurface != nullptr;
}

void TVideoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The surface's window is made, checked and mapped before a film opens, not in the way of its first frame
    // (mapping a window took up to 4 ms there): one pixel in the corner, over the black the widget paints there.
    if (CheckSurface() && !fSurfaceOn) {
        fSurface->setGeometry(0, 0, 1, 1);
        fSurface->show();
    }
}

void TVideoWindow::SetPlayer(TMediaPlayer* player) {
    if (fPlayer) disconnect(fPlayer, nullptr, this, nullptr);
    fPlayer = player;
    if (fPlayer) connect(fPlayer, &TMediaPlayer::FrameReady, this, &TVideoWindow::OnFrameReady);
    if (fPlayer && fShm)
        fPlayer->SetPictureAllocator([shm = fShm](const QSize& size) { return shm->Allocate(size); });
    TellPictureArea();
}

void TVideoWindow::SetKeepAspectRatio(bool keep) {
    fKeepAspect = keep;
    TellPictureArea();
    update();
}

void TVideoWindow::TellPictureArea() {
    if (fPlayer) fPlayer->SetPictureArea(size() * devicePixelRatioF(), fKeepAspect);
}

bool TVideoWindow::Playing() const { return fPlayer && fPlayer->Running() && !fFrame.isNull(); }

void TVideoWindow::SetCaption(const QImage& image, double top, double bottom, const QString& key, qint64 DueMs) {
    const bool playing = Playing() && (DueMs < 0 || fFramePts < DueMs);
    if (playing) {
        // The frame on screen is older than the caption's moment; the caption belongs to the next one.
        fHasPending = true;
        fPendingCaption = image;
        fPendingTop = top;
        fPendingBottom = bottom;
        fPendingKey = key;
        fPendingDue = DueMs;
        fPendingTimer.start(DueMs >= 0 ? 20 : kPendingLimitMs);
        return;
    }
    fHasPending = false;
    fPendingTimer.stop();
    fCaption = image;
    fCaptionTop = top;
    fCaptionBottom = bottom;
    fCaptionKey = key;
    if (!PresentShared()) update();
}

void TVideoWindow::ClearCaption(qint64 DueMs) { SetCaption(QImage(), 0, 0, QString(), DueMs); }

void TVideoWindow::ApplyPending() {
    if (!fHasPending) return;
    fHasPending = false;
    fPendingTimer.stop();
    fCaption = fPendingCaption;
    fCaptionTop = fPendingTop;
    fCaptionBottom = fPendingBottom;
    fCaptionKey = fPendingKey;
    fPendingCaption = QImage();
}

void TVideoWindow::ClearFrame() {
    if (fSurfaceOn) {
        // The surface stays where it is, black, for the next film: moving or mapping a window again cost up to
        // 5 ms between opening a film and its first picture.
        fShm->Settle();
        fOnScreen = QImage();
        fShm->Fill(uint32_t(fSurface->winId()), QRect(QPoint(0, 0), fSurface->size()));
    }
    fFrame = QImage();
    fSourceSize = QSize();
    fFramePts = -1;
    fShownPts = -1;
    fHasPending = false;
    fPendingTimer.stop();
    update();
}

void TVideoWindow::OnFrameReady() {
    if (!fPlayer) return;
    const TVideoFrame frame = fPlayer->CurrentFrame();
    if (frame.Image.isNull()) return;
    fFrame = frame.Image;
    fSourceSize = frame.SourceSize.isEmpty() ? frame.Image.size() : frame.SourceSize;
    fPixelAspect = frame.PixelAspect;
    fFramePts = frame.PtsMs;
    ++fFrameSerial;
    if (fHasPending) {
        if (fPendingDue < 0 || fFramePts >= fPendingDue) ApplyPending();
    }
    if (PresentShared()) return;
    // The bars around an unmoved picture stay as they are: only the picture goes to the screen again.
    const QRect pic = PictureRect();
    const QRect band = CaptionBand(pic).toAlignedRect();
    if (pic == fPaintedPicture && (band.isEmpty() || pic.contains(band)))
        update(pic);
    else
        update();
}

QRect TVideoWindow::PictureRect() const {
    if (fSourceSize.isEmpty()) return rect();
    const QSize size = TMediaPlayer::FitPicture(fSourceSize, fPixelAspect, this->size(), fKeepAspect);
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

QRect TVideoWindow::PictureRectFor(const QSize& source) const {
    if (!fSourceSize.isEmpty() || source.isEmpty()) return PictureRect();
    const QSize size = TMediaPlayer::FitPicture(source, 1.0, this->size(), fKeepAspect);
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

QRectF TVideoWindow::CaptionBand(const QRect& pic) const {
    if (fCaption.isNull() || fCaptionBottom <= fCaptionTop) return QRectF();
    return QRectF(pic.left(), pic.top() + fCaptionTop * pic.height(), pic.width(),
                  (fCaptionBottom - fCaptionTop) * pic.height());
}

void TVideoWindow::UseSurface(bool on) {
    if (!fSurface || on == fSurfaceOn) return;
    fSurfaceOn = on;
    if (!on) {
        // The widget paints the frame from here on: without a caption drawn into it.
        RestoreUnderCaption();
        fSurface->hide();
        fShm->Settle();
        fOnScreen = QImage();
        update();
    }
}

void TVideoWindow::RestoreUnderCaption() {
    if (fBurntSerial != fFrameSerial || fUnderCaption.isNull() || fFrame.isNull()) return;
    // Written in place: the frame is shared with the player (and the server), a copy would not be shown.
    QImage target(const_cast<uchar*>(fFrame.constBits()), fFrame.width(), fFrame.height(), fFrame.bytesPerLine(),
                  fFrame.format());
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(fBurntRect.topLeft(), fUnderCaption);
    fBurntSerial = 0;
    fUnderCaption = QImage();
}

bool TVideoWindow::PresentShared() {
    if (!fSurface) return false;
    if (fFrame.isNull()) {
        // Sound alone: the caption over black is the widget's to paint; the surface must not cover it.
        if (!fCaption.isNull()) UseSurface(false);
        return false;
    }
    const QRect pic = PictureRect();
    const QRectF exactBand = CaptionBand(pic);
    const QRect band = exactBand.toAlignedRect();
    const bool fits = TShmPictures::Shared(fFrame) && devicePixelRatioF() == 1.0 && fFrame.size() == pic.size() &&
                      (band.isEmpty() || pic.contains(band));
    if (!fits) {
        UseSurface(false);
        return false;
    }
    if (!CheckSurface()) return false;
    // The frame already on screen with another caption: its own pixels back first.
    RestoreUnderCaption();
    if (!band.isEmpty()) {
        const QRectF at = exactBand.translated(-pic.topLeft());
        const bool scaled = ScaledInto(at, fCaption);
        // Only the caption's own pixels are saved and blended: most of its band is see-through.
        const QRect ink = scaled ? at.toAlignedRect() : CaptionInk().translated(at.topLeft().toPoint());
        const QRect inFrame = ink & fFrame.rect();
        QImage target(const_cast<uchar*>(fFrame.constBits()), fFrame.width(), fFrame.height(),
                      fFrame.bytesPerLine(), fFrame.format());
        if (!inFrame.isEmpty()) {
            fUnderCaption = target.copy(inFrame);
            fBurntRect = inFrame;
            fBurntSerial = fFrameSerial;
            QPainter p(&target);
            p.setClipRect(inFrame);
            DrawCaption(p, at, fCaption);
        }
    }
    if (fSurface->geometry() != pic) fSurface->setGeometry(pic);
    if (!fSurfaceOn) {
        fSurfaceOn = true;
        fSurface->show();
        update();  // the bars, and no picture of the widget's own under the surface
    } else if (pic != fPaintedPicture) {
        update();
    }
    fPaintedPicture = pic;
    if (!fShm->Put(uint32_t(fSurface->winId()), fFrame, fFrame.rect(), QPoint(0, 0))) {
        UseSurface(false);
        return false;
    }
    fOnScreen = fFrame;
    fShownPts = fFramePts;
    emit FramePresented(fFramePts, fCaption.isNull() ? QString() : fCaptionKey);
    return true;
}

QRect TVideoWindow::CaptionInk() {
    if (fCaption.cacheKey() == fInkOf) return fInk;
    fInkOf = fCaption.cacheKey();
    const QImage c = fCaption.format() == QImage::Format_ARGB32_Premultiplied || fCaption.format() == QImage::Format_ARGB32
                         ? fCaption
                         : fCaption.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int top = c.height(), bottom = -1, left = c.width(), right = -1;
    for (int y = 0; y < c.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(c.constScanLine(y));
        for (int x = 0; x < c.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            top = std::min(top, y), bottom = y;
            left = std::min(left, x), right = std::max(right, x);
        }
    }
    fInk = bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    return fInk;
}

void TVideoWindow::PutAgain() {
    if (!fSurfaceOn) return;
    if (fOnScreen.isNull())
        fShm->Fill(uint32_t(fSurface->winId()), QRect(QPoint(0, 0), fSurface->size()));
    else
        fShm->Put(uint32_t(fSurface->winId()), fOnScreen, fOnScreen.rect(), {});
}

void TVideoWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect pic = PictureRect();
    if (fSurfaceOn) {
        // The surface shows the picture (or black, between films); the widget has only the rest.
        for (const QRect& r : event->region() - QRegion(fSurface->geometry())) p.fillRect(r, Qt::black);
        return;
    }
    // A caption reaching into the bars takes the whole widget with the next frame.
    const QRect band = CaptionBand(pic).toAlignedRect();
    fPaintedPicture = fFrame.isNull() || !(band.isEmpty() || pic.contains(band)) ? QRect() : pic;
    if (fFrame.isNull()) {
        p.fillRect(rect(), Qt::black);
    } else {
        // Only the bars around the picture: the picture covers the rest.
        const QRegion bars = event->region() - QRegion(pic);
        for (const QRect& r : bars) p.fillRect(r, Qt::black);
        const QSize device = pic.size() * devicePixelRatioF();
        if (fFrame.size() != device) {
            // Only until the frame at the new size comes (a resize): scaled, but never in blocks.
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        }
        p.drawImage(QRectF(pic), fFrame);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    if (!fCaption.isNull() && fCaptionBottom > fCaptionTop) DrawCaption(p, CaptionBand(pic), fCaption);
    if (!fFrame.isNull()) {
        fShownPts = fFramePts;
        emit FramePresented(fFramePts, fCaption.isNull() ? QString() : fCaptionKey);
    }
}

void TVideoWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Clicked();
    QWidget::mousePressEvent(event);
}

void TVideoWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    TellPictureArea();
    emit Resized();
}
