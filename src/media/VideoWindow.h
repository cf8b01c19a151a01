// TVideoWindow: paints the player's newest frame (letter box or stretched) and the caption picture over it. It
// tells the player the size the picture is shown at, so that frames come already scaled to it.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class TMediaPlayer;
class TShmPictures;

class TVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);

    void SetPlayer(TMediaPlayer* player);
    // Letter box keeps the picture's aspect; off stretches it over the whole window.
    void SetKeepAspectRatio(bool keep);
    bool KeepAspectRatio() const { return fKeepAspect; }

    // The caption picture spans the picture's width between the normalised heights Top and Bottom
    // (0 = top edge of the picture, 1 = bottom edge). Key names the caption for measurements.
    // While playing, a new caption joins the next frame that arrives, never an older one; with DueMs (media
    // time) it joins the first frame whose presentation time is DueMs or later.
    void SetCaption(const QImage& image, double top, double bottom, const QString& key, qint64 DueMs = -1);
    void ClearCaption(qint64 DueMs = -1);
    bool HasCaption() const { return !fCaption.isNull(); }
    QString CaptionKey() const { return fCaptionKey; }
    // Frames are coming: a caption with a due time can be handed over early and wait for its frame.
    bool Playing() const;

    // Frame shown last: presentation time in ms (-1 none) and the picture size of the stream.
    qint64 ShownPts() const { return fShownPts; }
    QSize FrameSize() const { return fSourceSize; }
    // Where the picture lies inside the widget.
    QRect PictureRect() const;
    // Where a picture of Source pixels would lie, for when no frame has come yet.
    QRect PictureRectFor(const QSize& source) const;
    // Forgets the frame (no media).
    void ClearFrame();
    // The picture goes straight to the display server in shared memory (X), not through the window's buffer.
    bool PicturesShared() const;

signals:
    void Clicked();
    void Resized();
    // A frame was painted: its presentation time and the key of the caption drawn over it.
    void FramePresented(qint64 ptsMs, const QString& captionKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TPictureSurface;
    void OnFrameReady();
    // The shared-memory way: the caption drawn into the frame itself and the frame put on the surface window.
    // False when this frame cannot go that way (then the widget paints it).
    bool PresentShared();
    void UseSurface(bool on);
    bool CheckSurface();
    void RestoreUnderCaption();
    // The rectangle of the caption picture that is not see-through.
    QRect CaptionInk();
    void PutAgain();
    void ApplyPending();
    void TellPictureArea();
    // Where the caption picture lies over the picture at Pic (empty without a caption).
    QRectF CaptionBand(const QRect& pic) const;

    QPointer<TMediaPlayer> fPlayer;
    bool fKeepAspect = true;
    QImage fFrame;
    QSize fSourceSize;
    double fPixelAspect = 1.0;
    qint64 fFramePts = -1;
    qint64 fShownPts = -1;
    QRect fPaintedPicture;  // where the last paint put the picture (empty: none)

    QImage fCaption;
    double fCaptionTop = 0, fCaptionBottom = 0;
    QString fCaptionKey;

    bool fHasPending = false;
    QImage fPendingCaption;
    double fPendingTop = 0, fPendingBottom = 0;
    QString fPendingKey;
    qint64 fPendingDue = -1;
    QTimer fPendingTimer;

    std::shared_ptr<TShmPictures> fShm;  // null: the widget paints every picture
    QWidget* fSurface = nullptr;         // a native child window over the picture
    bool fSurfaceOn = false;
    bool fSurfaceChecked = false;
    QImage fOnScreen;  // the picture put last, held until the server has read it
    quint64 fFrameSerial = 0;
    // The pixels a caption drawn into frame fBurntSerial covered, at fBurntRect of the frame.
    quint64 fBurntSerial = 0;
    QRect fBurntRect;
    QImage fUnderCaption;
    qint64 fInkOf = 0;
    QRect fInk;
};
