// Caption overlay: booking thread, preparing the caption picture, drawing it on the GUI thread, caption strip.
#include "media/CaptionText.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/VideoWindow.h"

namespace {

// Monotonic milliseconds cut to 32 bits, which wrap after about 49.7 days. BookingDelay takes
// differences unsigned and reads them as signed, so a wrap between the two readings keeps the sign
// right.
quint32 TickMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

// Pacing threads run at the highest priority the system grants; without the right the default stays.
void RaiseThreadPriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

// ---- TCaptionThread ----

struct TCaptionThread::TShared {
    // Lock guards every flag. Cond signals each change: a booking, a cancel, termination and the
    // end of a drawing.
    std::mutex Lock;
    std::condition_variable Cond;
    bool Suspend = false;   // a booking was announced (auto-reset)
    bool WaitDraw = false;  // the running wait is cancelled (auto-reset)
    // True from taking a booking to the end of its wait. CancelWait reads it to tell whether there
    // is a wait to cancel.
    bool Waiting = false;
    bool Terminated = false;
    bool DrawDone = false;
    // The booking's wait in ms, counted from when the thread takes it, not from Book.
    int Interval = 0;
    TCaptionPictureRef Picture;  // of the booking waited for
    std::thread Thread;
};

TCaptionThread::TCaptionThread(ICaptionText* caption, QObject* context)
    : fShared(std::make_shared<TShared>()), fCaption(caption), fContext(context) {
    // The thread runs from construction until Terminate.
    fShared->Thread = std::thread([this] { Execute(); });
}

TCaptionThread::~TCaptionThread() {
    // Terminate comes before the join: the thread may be in any of its three waits, and each one
    // ends on Terminated.
    Terminate();
    if (fShared->Thread.joinable()) fShared->Thread.join();
}

void TCaptionThread::Terminate() {
    std::lock_guard<std::mutex> lock(fShared->Lock);
    fShared->Terminated = true;
    // Suspend and WaitDraw are raised too, so every wait predicate of the thread is satisfied.
    fShared->Suspend = fShared->WaitDraw = true;
    fShared->Cond.notify_all();
}

bool TCaptionThread::CancelWait() {
    std::lock_guard<std::mutex> lock(fShared->Lock);
    // Nothing is set when no wait runs, so a leftover cancel cannot end a later booking's wait the
    // moment it begins.
    if (!fShared->Waiting) return false;
    fShared->WaitDraw = true;
    fShared->Cond.notify_all();
    return true;
}

void TCaptionThread::Book(int intervalMs, TCaptionPictureRef picture) {
    std::lock_guard<std::mutex> lock(fShared->Lock);
    fShared->Interval = intervalMs;
    fShared->Picture = std::move(picture);
    // Suspend is a single flag, so two bookings made before the thread looks count as one, with
    // the later interval and picture. A booking made during a drawing is taken when the drawing
    // ends.
    fShared->Suspend = true;
    fShared->Cond.notify_all();
}

void TCaptionThread::Execute() {
    RaiseThreadPriority();
    std::shared_ptr<TShared> s = fShared;
    std::unique_lock<std::mutex> lock(s->Lock);
    for (;;) {
        s->Cond.wait(lock, [&] { return s->Suspend || s->Terminated; });
        if (s->Terminated) break;
        s->Suspend = false;
        s->Waiting = true;
        // A booking made while this one waits or draws replaces Picture; this one keeps its own.
        TCaptionPictureRef picture = s->Picture;
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(s->Interval);
        // True when WaitDraw or Terminated ended the wait, false when the interval ran out.
        const bool cancelled = s->Cond.wait_until(lock, due, [&] { return s->WaitDraw || s->Terminated; });
        s->Waiting = false;
        if (s->Terminated) break;
        // A cancelled wait draws nothing. In SetReservation the new booking follows its cancel, so
        // the loop takes that booking next.
        if (cancelled) {
            s->WaitDraw = false;
            continue;
        }
        // Draw on the GUI thread and wait for it, so that the next booking never overtakes this drawing.
        s->DrawDone = false;
        lock.unlock();
        ICaptionText* caption = fCaption;
        // fContext is a QPointer: once the context is destroyed, queued is false and the thread
        // goes back to waiting without drawing.
        const bool queued = fContext && QMetaObject::invokeMethod(
                                            fContext.data(),
                                            [s, caption, picture] {
                                                bool terminated;
                                                {
                                                    std::lock_guard<std::mutex> l(s->Lock);
                                                    terminated = s->Terminated;
                                                }
                                                // A drawing still queued when Terminate runs is
                                                // skipped; DrawDone is set either way so the
                                                // thread's wait ends.
                                                if (!terminated && picture) caption->DrawBooked(picture);
                                                std::lock_guard<std::mutex> l(s->Lock);
                                                s->DrawDone = true;
                                                s->Cond.notify_all();
                                            },
                                            Qt::QueuedConnection);
        lock.lock();
        // The thread waits for the drawing only when one was queued; otherwise it would wait for a
        // DrawDone nobody sets.
        if (queued) s->Cond.wait(lock, [&] { return s->DrawDone || s->Terminated; });
    }
}

// ---- TCaptionText ----

TCaptionText::TCaptionText(QObject* parent, bool startThread) : QObject(parent) {
    FFont = QFont(QStringLiteral("굴림"));
    FFont.setPointSize(20);
    // FEndTime starts at now, so BookingDelay is 0 until DrawAfter sets a time.
    FEndTime = TickMs();
    // The object passes itself twice: as the caption that draws, and as the context whose event
    // loop runs the drawings.
    if (startThread) FThread = std::make_unique<TCaptionThread>(this, this);
}

TCaptionText::~TCaptionText() { StopThread(); }

// Resetting the thread terminates and joins it, so no booking fires afterwards.
void TCaptionText::StopThread() { FThread.reset(); }

void TCaptionText::DebugMsg(const QString& msg, int level) {
    if (OnDebugMsg) OnDebugMsg(msg, level);
}

TVideoWindow* TCaptionText::VideoWindow() const { return FVideoWindow; }
TCaptionWindow* TCaptionText::AlterWindow() const { return FAlterWindow; }
bool TCaptionText::IsValid() const { return FVideoWindow || FAlterWindow; }

void TCaptionText::SetUseVideoWindow(bool use) {
    // Leaving the video window clears the caption it is showing.
    if (FUseVideoWindow && !use && FVideoWindow) FVideoWindow->ClearCaption();
    FUseVideoWindow = use;
}

void TCaptionText::SetVideoWindow(TVideoWindow* window) {
    FVideoWindow = window;
    // A window that is set gives MovieWidth its width; a null one leaves MovieWidth as it was.
    if (window) MovieWidth = window->width();
}

void TCaptionText::SetAlterWindow(TCaptionWindow* window) {
    FAlterWindow = window;
    if (window) MovieWidth = window->width();
}

void TCaptionText::SetReservation(int After, const TCaptionPictureRef& picture) {
    FAfter = After;
    // Without a thread (startThread false) nothing is booked and only FAfter changes.
    if (!FThread) return;
    // The running wait is cancelled before the new booking, so an earlier caption whose time has
    // not come is never drawn after this one.
    if (FThread->CancelWait()) DebugMsg(QStringLiteral("Signaled Stop Waiting (%1)").arg(FAfter), 2);
    FThread->Book(After, picture);
}

int TCaptionText::BookingDelay() const {
    // With FEndTime 1000 and now 1200, the signed difference is -200 and the delay is 0.
    const qint32 left = qint32(FEndTime - TickMs());
    return left > 0 ? left : 0;
}

// The immediate path cancels any booked wait, prepares without booking and draws at once on the
// calling thread.
void TCaptionText::DoUpdate() {
    if (FThread && FThread->CancelWait()) DebugMsg(QStringLiteral("Signaled Stop Waiting (%1)").arg(FAfter), 2);
    Prepare(false);
    DrawBitmap();
}

void TCaptionText::SetText(const QString& text) {
    FText = text;
    // -1 marks text with no media time; DrawBooked hands it on to the video window.
    FDueMedia = -1;
    DoUpdate();
}

void TCaptionText::DrawAfter(const QString& sDrawText, int After, qint64 DueMediaMs) {
    DebugMsg(QStringLiteral("Getin DrawAfter"), 5);
    FText = sDrawText;
    FDueMedia = DueMediaMs;
    // After counts in ms from now.
    FEndTime = TickMs() + quint32(After);
    if (FEndTime == 0xFFFFFFFFu) FEndTime = 0;
    Prepare(true);
}

void TCaptionText::Refresh() {
    DebugMsg(QStringLiteral("Getin Refresh"), 5);
    Prepare(true);
}

void TCaptionText::SetFont(const QFont& font, const QColor& color) {
    // Only the listed attributes count, with the family compared case-blind; an equal font and
    // colour prepare nothing.
    const bool differs = font.family().compare(FFont.family(), Qt::CaseInsensitive) != 0 ||
                         font.bold() != FFont.bold() || font.italic() != FFont.italic() ||
                         font.underline() != FFont.underline() || font.strikeOut() != FFont.strikeOut() ||
                         font.pointSize() != FFont.pointSize() || color != FFontColor;
    if (!differs) return;
    FFont = font;
    FFontColor = color;
    DoUpdate();
}

void TCaptionText::Prepare(bool book) {
    if (!IsValid()) return;
    auto pic = std::make_shared<TCaptionPicture>();
    pic->Text = FText;
    pic->DueMedia = FDueMedia;
    // The video window is used only when it is chosen and set; otherwise the strip window, if
    // there is one.
    const bool overVideo = FUseVideoWindow && FVideoWindow;
    // The picture the caption is laid out on: the film's pixels, or the picture as the screen shows it.
    int canvasW = MovieWidth, canvasH = MovieHeight;
    // Unless ScaleWithPicture is set, the layout follows the shown picture: a 1920x1080 film shown
    // at 960x540 gives a 960x540 canvas.
    if (overVideo && !ScaleWithPicture && MovieWidth > 0 && MovieHeight > 0) {
        const QSize shown = FVideoWindow->PictureRectFor(QSize(MovieWidth, MovieHeight)).size();
        canvasW = shown.width();
        canvasH = shown.height();
    }
    pic->CanvasHeight = canvasH;
    if (!FText.isEmpty() && (overVideo || FAlterWindow)) {
        const int w = overVideo ? canvasW : FAlterWindow->width();
        // Over the video the bitmap is half the canvas tall; in the strip it takes the window's
        // size.
        const int h = overVideo ? canvasH / 2 : FAlterWindow->height();
        // Without the picture's size nothing can be scaled; the caller sets it before playing.
        if (w > 0 && h > 0 && MovieWidth > 0) {
            QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
            // Over the picture the background is real transparency; the strip shows its colour.
            bmp.fill(overVideo ? QColor(Qt::transparent) : BackgroundColor);
            QFont font = FFont;
            // Point size scales by the bitmap width over the layout width. Over the video w equals
            // canvasW, so the size is kept. In a 400-wide strip with MovieWidth 800, 20 pt becomes
            // 10 pt. The size never goes below 8.
            font.setPointSize(qMax(8, int(qRound(double(w) * FFont.pointSize() / (overVideo ? canvasW : MovieWidth)))));
            // The area has no bottom margin.
            QRect area(Margin.Left, Margin.Top, w - Margin.Left - Margin.Right, h - Margin.Top);
            {
                QPainter canvas(&bmp);
                DrawCaptionText(canvas, area, FText, font);
            }
            if (overVideo) {
                // a is the height of the bitmap that is kept. b, at least a fifth of the canvas,
                // is the band at the canvas bottom. Canvas 540 high with a 80 gives b 108 and
                // origin y 432; tlCenter adds 14, tlBottom adds 28.
                const int a = area.top() + Margin.Bottom;
                const int b = qMax(a, canvasH / 5);
                QPoint origin =
                    Align == TCaptionAlign::alTop ? QPoint(Margin.Left, Margin.Top) : QPoint(0, canvasH - b);
                if (Layout == TCaptionLayout::tlCenter && b - a > 0) origin.ry() += (b - a) / 2;
                if (Layout == TCaptionLayout::tlBottom) origin.ry() += b - a;
                pic->Bitmap = bmp.copy(0, 0, w, a);  // a taller text keeps the part the picture holds
                pic->Origin = origin;
            } else {
                pic->Bitmap = bmp;
                pic->Origin = QPoint(0, 0);
            }
        }
    }
    FPrepared = pic;
    if (!book) return;
    // The delay runs to FEndTime, as set by the last DrawAfter.
    int delay = BookingDelay();
    // Over a playing picture a caption with its media time waits for its own frame in the video window,
    // so it is handed over a frame early: the wake-up and the queue to the GUI thread cannot make it late.
    if (FDueMedia >= 0 && overVideo && FVideoWindow->Playing()) delay = qMax(0, delay - kFrameLeadMs);
    SetReservation(delay, pic);
}

// Gives the first ten characters outside <...> tags, for debug messages: "<b>Hello</b> world"
// gives "Hello worl".
QString TCaptionText::FirstVisible() const {
    QString out;
    bool inTag = false;
    for (QChar c : FText) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>' && inTag)
            inTag = false;
        else if (!inTag) {
            out += c;
            if (out.size() == 10) break;
        }
    }
    return out;
}

// Draws the last prepared picture at once.
void TCaptionText::DrawBitmap() { DrawBooked(FPrepared); }

void TCaptionText::DrawBooked(const TCaptionPictureRef& picture) {
    const TCaptionPicture& p = *picture;
    // OnBeginDraw and OnEndDraw bracket each drawing, including the one that finds no window.
    if (OnBeginDraw) OnBeginDraw();
    if (FUseVideoWindow && FVideoWindow) {
        if (p.NothingToShow()) {
            FVideoWindow->ClearCaption(p.DueMedia);
        } else {
            double top = 0, bottom = 1.0;
            // Position and height are given as fractions of the canvas height: origin y 432, an
            // 80-high bitmap and a 540 canvas give 0.8 and about 0.948.
            if (p.CanvasHeight != 0) {
                top = double(p.Origin.y()) / p.CanvasHeight;
                bottom = double(p.Origin.y() + p.Bitmap.height()) / p.CanvasHeight;
            }
            FVideoWindow->SetCaption(p.Bitmap, top, bottom, p.Text, p.DueMedia);
            DebugMsg(QStringLiteral("VideoWindow Draw : %1").arg(p.Origin.x()), 3);
        }
    } else if (FAlterWindow) {
        // With nothing to show the strip gets an empty image, so it paints only its colour.
        FAlterWindow->SetCaptionImage(p.NothingToShow() ? QImage() : p.Bitmap);
        DebugMsg(QStringLiteral("AlterWindow Draw (%1)").arg(FirstVisible()), 3);
    } else {
        DebugMsg(QStringLiteral("DrawBitmap Failed - Both Window is invalid (%1)").arg(FirstVisible()), 1);
    }
    if (OnEndDraw) OnEndDraw();
}

void TCaptionText::PaintBmp(QImage& Bmp, const QString& Text) {
    Bmp.fill(BackgroundColor);
    QFont font = FFont;
    // Size is scaled against an 800-wide reference: a 400-wide bitmap at 20 pt gives 10 pt, never
    // below 9; text starts 2 px in.
    font.setPointSize(qMax(9, int(qRound(double(Bmp.width()) * FFont.pointSize() / 800.0))));
    QRect area = Bmp.rect().translated(2, 2);
    QPainter canvas(&Bmp);
    DrawCaptionText(canvas, area, Text, font);
}

// ---- TCaptionWindow ----

TCaptionWindow::TCaptionWindow(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TCaptionWindow::SetColor(const QColor& color) {
    fColor = color;
    update();
}

void TCaptionWindow::SetCaptionImage(const QImage& image) {
    fImage = image;
    update();
}

void TCaptionWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The whole rect is filled on every paint, which the opaque-paint attribute set in the
    // constructor requires.
    p.fillRect(rect(), fColor);
    if (!fImage.isNull()) p.drawImage(0, 0, fImage);
}

void TCaptionWindow::mousePressEvent(QMouseEvent* event) {
    // Only the left button emits Clicked; every press still goes on to the base handler.
    if (event->button() == Qt::LeftButton) emit Clicked();
    QWidget::mousePressEvent(event);
}

void TCaptionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resized();
}
