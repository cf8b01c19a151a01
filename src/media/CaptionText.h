// TCaptionText, the caption overlay: markup drawing with outline and wrapping, placement, booked drawing
// through TCaptionThread, and TCaptionWindow, the caption strip used instead of the picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;
class TVideoWindow;
class TCaptionWindow;

enum class TCaptionAlignment { taLeftJustify, taRightJustify, taCenter };  // each line
enum class TCaptionAlign { alTop, alBottom };                              // edge of the picture
enum class TCaptionLayout { tlTop, tlCenter, tlBottom };                   // text inside the band

struct TCaptionMargin {
    int Left = 2, Top = 1, Right = 2, Bottom = 1;  // pixels
};

// One prepared caption: its picture, where it goes, and the media time it belongs to. A booking carries its
// own, so a caption prepared later never appears at an earlier booking's time.
struct TCaptionPicture {
    static constexpr int kNothing = int(0x80000000);
    QImage Bitmap;
    QPoint Origin{kNothing, 0};  // x = kNothing: nothing to show (empty text)
    QString Text;
    qint64 DueMedia = -1;
    int CanvasHeight = 0;  // height of the picture the origin is measured in
    bool NothingToShow() const { return Origin.x() == kNothing; }
};
using TCaptionPictureRef = std::shared_ptr<const TCaptionPicture>;

// What the booking thread asks of the overlay.
class ICaptionText {
public:
    virtual ~ICaptionText() = default;
    virtual void DrawBooked(const TCaptionPictureRef& picture) = 0;  // runs on the GUI thread
    virtual void DebugMsg(const QString& msg, int level) = 0;
};

// Waits for a booking, then for its delay, then has the GUI thread draw; a newer booking cancels the wait.
class TCaptionThread {
public:
    // Context is the GUI-thread object the draw requests are queued to; it must outlive the thread.
    TCaptionThread(ICaptionText* caption, QObject* context);
    ~TCaptionThread();  // ends the thread and joins it
    // Cancels a running wait; true when there was one.
    bool CancelWait();
    void Book(int intervalMs, TCaptionPictureRef picture);
    void Terminate();

private:
    struct TShared;
    void Execute();
    std::shared_ptr<TShared> fShared;
    ICaptionText* fCaption;
    QPointer<QObject> fContext;
};

// Parses a colour of the caption markup: a colour identifier (clRed ...), "$" hexadecimal or a decimal
// number, read as 0x00BBGGRR. False when it cannot be read.
bool CaptionColorFromText(const QString& text, QColor& color);

class TCaptionText : public QObject, public ICaptionText {
    Q_OBJECT
public:
    // StartThread false leaves the overlay without a booking thread (bookings are then not carried out).
    explicit TCaptionText(QObject* parent = nullptr, bool startThread = true);
    ~TCaptionText() override;

    void SetText(const QString& text);
    QString Text() const { return FText; }
    // Replaces the text and shows it After ms from now. DueMediaMs, when known, is the media time the
    // caption belongs to: over a playing picture it then joins the first frame of that time or later.
    void DrawAfter(const QString& sDrawText, int After, qint64 DueMediaMs = -1);
    void Refresh();
    // Size is in points; redraws at once when anything differs.
    void SetFont(const QFont& font, const QColor& color);
    QFont Font() const { return FFont; }
    QColor FontColor() const { return FFontColor; }
    // The preview: paints Text into Bmp as the sync list shows it.
    void PaintBmp(QImage& Bmp, const QString& Text);
    void StopThread();

    TCaptionAlignment Alignment = TCaptionAlignment::taCenter;
    TCaptionMargin Margin;
    TCaptionAlign Align = TCaptionAlign::alBottom;
    TCaptionLayout Layout = TCaptionLayout::tlCenter;
    QColor OutLineColor = QColor(0x0F, 0x0F, 0x0F);
    QColor BackgroundColor = QColor(0x80, 0x80, 0x80);
    int MovieWidth = 0, MovieHeight = 0;
    // Over the picture the caption is laid out in pixels of the screen, at the picture's size as shown, so that
    // the font size means the same on every film; true lays it out in the film's pixels and scales it with them.
    bool ScaleWithPicture = false;

    bool UseVideoWindow() const { return FUseVideoWindow; }
    void SetUseVideoWindow(bool use);
    TVideoWindow* VideoWindow() const;
    void SetVideoWindow(TVideoWindow* window);
    TCaptionWindow* AlterWindow() const;
    void SetAlterWindow(TCaptionWindow* window);
    bool IsValid() const;

    std::function<void()> OnBeginDraw, OnEndDraw;
    std::function<void(const QString& msg, int level)> OnDebugMsg;

    // The prepared picture and where it goes; NothingToShow after an empty text.
    QImage Bitmap() const { return FPrepared->Bitmap; }
    QPoint Origin() const { return FPrepared->Origin; }
    int BookedDelay() const { return FAfter; }  // ms of the last booking
    bool NothingToShow() const { return FPrepared->NothingToShow(); }

    // Draws the picture prepared last, at once.
    void DrawBitmap();
    void DrawBooked(const TCaptionPictureRef& picture) override;
    void DebugMsg(const QString& msg, int level) override;

    // Cuts one source line into display lines no wider than areaWidth, as Width measures a piece of it (tags
    // included, which draw nothing): at blanks, after tags, and between characters when a piece has no blank.
    static QStringList SplitDisplayLines(const QString& line, const std::function<int(const QString&)>& Width,
                                         int areaWidth);
    // Draws Text into Area (top updated to the bottom of the text); used by preparing and the preview.
    void DrawCaptionText(QPainter& canvas, QRect& area, const QString& text, const QFont& font);

private:
    static constexpr int kNothing = TCaptionPicture::kNothing;
    static constexpr int kFrameLeadMs = 40;
    void Prepare(bool book);
    void DoUpdate();
    void SetReservation(int After, const TCaptionPictureRef& picture);
    int BookingDelay() const;
    QString FirstVisible() const;

    QString FText;
    QFont FFont;
    QColor FFontColor = Qt::white;
    bool FUseVideoWindow = true;
    QPointer<TVideoWindow> FVideoWindow;
    QPointer<TCaptionWindow> FAlterWindow;
    TCaptionPictureRef FPrepared = std::make_shared<TCaptionPicture>();
    quint32 FEndTime = 0;
    int FAfter = 0;
    qint64 FDueMedia = -1;
    std::unique_ptr<TCaptionThread> FThread;
};

// The caption strip shown above or below the picture for media without video or by choice.
class TCaptionWindow : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionWindow(QWidget* parent = nullptr);
    void SetColor(const QColor& color);
    QColor Color() const { return fColor; }
    // Picture drawn at (0, 0) over the colour; a null image shows only the colour.
    void SetCaptionImage(const QImage& image);
    QImage CaptionImage() const { return fImage; }

signals:
    void Clicked();
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor fColor = Qt::black;
    QImage fImage;
};
