// TMediaPlayer: one GStreamer playbin per media file behind a Qt facade (milliseconds, GUI-thread signals).
#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "media/FrameScaler.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSink GstAppSink;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstSample GstSample;
typedef struct _GstCaps GstCaps;
typedef struct _GstPad GstPad;

// The state a query answers: 0 no media, 1 stopped, 2 paused, 3 playing, 4 between states.
enum class TMediaState { msUninitialized = 0, msStopped = 1, msPaused = 2, msPlaying = 3, msError = 4 };
QString MediaStateName(TMediaState state);

// Result codes of a render, in the form the program shows and logs them.
constexpr quint32 RENDER_OK = 0;
constexpr quint32 RENDER_PARTIAL = 0x00040242;     // some stream has no decoder, the others play
constexpr quint32 RENDER_FAILED = 0x80004005;      // generic failure
constexpr quint32 RENDER_NOT_FOUND = 0x80070002;   // the file cannot be found or read
constexpr quint32 RENDER_NO_DECODER = 0x80040218;  // nothing in the file can be played
constexpr quint32 RENDER_TIMEOUT = 0x800705B4;     // the pipeline never prerolled

struct TRenderResult {
    quint32 Code = RENDER_FAILED;
    QString Text;  // what went wrong, for the "(0x%x) %s" messages
};

// One picture as it left the pipeline.
struct TVideoFrame {
    QImage Image;              // Format_RGB32 at the size it is shown at (the picture area), or the stream's own
    qint64 PtsMs = -1;         // presentation time in ms of media time
    double PixelAspect = 1.0;  // pixel aspect ratio of the stream
    QSize SourceSize;          // the stream's own pixels
};

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* parent = nullptr);
    ~TMediaPlayer() override;

    // Builds a fresh pipeline for the file and prerolls it (paused at the start).
    TRenderResult Render(const QString& fileName, int timeoutMs = 10000);

    void Close();
    bool IsActive() const { return fPipeline != nullptr; }
    // The pipeline itself (null without media), for what lists or inspects its elements.
    GstElement* Pipeline() const { return fPipeline; }
    QString FileName() const { return fFileName; }

    bool Run();
    bool Pause();
    // Stops without giving up the position (the picture stays); Run or Pause leave this state.
    bool Stop();
    TMediaState State() const;
    // Playing, or on its way back to playing after a seek.
    bool Running() const;

    // ms, or -1 when unknown. While a seek is being carried out the sinks cannot tell, and the position is
    // its target; once it is done, only the pipeline answers.
    qint64 Position() const;
    // One reading of the position for a stamp: the position (ns), the steady clock's time of the reading (ns),
    // and whether the position is moving with that clock (playing, no state change or seek under way). False
    // when the position is unknown.
    bool PositionSample(qint64& positionNs, qint64& readNs, bool& advancing) const;
    // ms, or -1 while unknown. Media without a length in their header may report an estimate first and a
    // longer one later (DurationChanged).
    qint64 Duration() const;
    // Which key frame a key-frame seek lands on: the one at or before the target, at or after it, or the nearer.
    enum class TSnap { Before, After, Nearest };
    // The key frame next to the target on the given side, or the exact frame; both flush.
    bool SeekKeyFrame(qint64 ms, TSnap snap = TSnap::Before);
    bool SeekAccurate(qint64 ms);
    bool SetRate(double rate);
    double Rate() const { return fRate; }
    // Attenuation in hundredths of a decibel, -10000 (silence) .. 0 (full).
    void SetVolumeAttenuation(int centiDb);
    int VolumeAttenuation() const { return fAttenuation; }

    bool HasVideo() const;
    bool HasAudio() const;

    // The next Render puts a new audio switch (velaudioswitch) in as playbin's audio-stream-combiner; without it
    // playbin's own stream selection serves the audio streams. A missing element costs one log line.
    void SetUseAudioSwitch(bool use) { fUseSwitch = use; }
    // The switch of the open media, or null.
    GstElement* AudioSwitch() const { return fSwitch; }
    // The audio streams for the menu: names (with their language and title tags) and the active one (from 0).
    // The number of names, or -1 when there is nothing to choose (no media, fewer than 2 streams, none active).
    int AudioStreams(QStringList& names, int& active) const;
    // Makes the stream of menu item `item` (counted from 1) the one heard. True when it switched.
    bool SetAudioStream(int item);
    QSize VideoSize() const;  // the stream's own pixels, empty without video
    // One frame in ms as the picture stream declares its frame rate; 0 without video or with a variable rate.
    int DeclaredFrameMs() const;
    // The frame rate the picture stream declares (frames a second, not rounded); 0 as above.
    double DeclaredFrameRate() const;
    // Counts the seeks asked for since the player was made; a seek is under way until the pipeline says it is done.
    quint64 SeekCount() const { return fSeekSerial.load(); }
    bool SeekUnderWay() const { return fSeekTarget >= 0; }
    // True when no sound device opened and the pipeline plays into a clocked fake sink.
    bool FakeAudio() const { return fFakeAudio; }

    // The newest picture (empty image before the first).
    TVideoFrame CurrentFrame() const;
    // Where the pictures are shown: the area in pixels, and whether the picture keeps its aspect inside it.
    // Each frame is scaled and converted once, to the size it is shown at; an empty area keeps the stream's
    // own size. A paused picture is converted again at once (FrameReady).
    void SetPictureArea(const QSize& area, bool keepAspect);
    // Where the converted pictures are made (shared with the display server, say); null: plain images.
    void SetPictureAllocator(TPictureAllocator allocator);
    // The size a picture of Source pixels (of the given pixel aspect) takes in Area.
    static QSize FitPicture(const QSize& source, double pixelAspect, const QSize& area, bool keepAspect);

signals:
    void FrameReady();       // a new picture is in CurrentFrame
    void EndOfStream();      // all streams ended
    void AsyncDone();        // a pause or a seek has been carried out
    void DurationChanged();  // the length may differ now: ask Duration again
    void ErrorAbort(const QString& message);
    void Warning(const QString& message);
    // Every bus notification that matters, by its GStreamer name with two parameters.
    void Notification(const QString& name, qint64 p1, qint64 p2);
    void Log(const QString& line, int minLevel);

private:
    static int BusSyncHandler(GstBus* bus, GstMessage* msg, void* self);
    static int OnNewSample(GstAppSink* sink, void* self);
    static int OnNewPreroll(GstAppSink* sink, void* self);
    int TakeSample(GstAppSink* sink, bool preroll);
    // The frame of Buffer at the current picture size; on the streaming thread ahead of the clock wait, or at
    // the frame's turn when the size changed in between.
    QImage ShownImage(GstCaps* caps, GstBuffer* buffer);
    static void OnBufferArrives(GstPad* pad, GstBuffer* buffer, void* self);
    void PostFrameReady();
    void HandleMessage(GstMessage* msg);
    GstElement* MakeAudioSink();
    bool Seek(qint64 ms, double rate, int snapFlags);

    GstElement* fPipeline = nullptr;
    GstElement* fAppSink = nullptr;
    GstElement* fSwitch = nullptr;  // owned by the pipeline
    bool fUseSwitch = false;
    QString fFileName;
    double fRate = 1.0;
    int fAttenuation = 0;
    bool fStopped = false;
    bool fFakeAudio = false;
    qint64 fSeekTarget = -1;  // ms of the seek being carried out, the position while the sinks cannot tell
    // Counts seeks; a completion seen on the bus carries the count of its time, so that a completion that
    // belongs to an earlier seek does not end a later one.
    std::atomic<quint64> fSeekSerial{0};

    mutable QMutex fFrameLock;
    TVideoFrame fFrame;
    GstSample* fFrameSample = nullptr;  // the newest frame as decoded, to convert again when the area changes

    // The picture area and the scaler, on the streaming thread and the GUI thread.
    mutable QMutex fScaleLock;
    QSize fArea;
    bool fKeepAspect = true;
    std::unique_ptr<TFrameScaler> fScaler;
    TPictureAllocator fAllocator;
    std::atomic<bool> fFramePosted{false};

    // Preroll wait of Render: filled by the bus sync handler on streaming threads.
    std::mutex fRenderLock;
    std::condition_variable fRenderCond;
    bool fRenderDone = false;
    QString fRenderError;
    int fRenderErrorCode = 0;
    QStringList fMissing;
    std::atomic<quint64> fGeneration{0};
};
