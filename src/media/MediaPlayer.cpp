// GStreamer side of the player: pipeline building, preroll, bus messages and frames handed to the GUI thread.
#include "media/MediaPlayer.h"

#include "media/AudioSwitchStreams.h"
#include "media/FrameScaler.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <chrono>
#include <cmath>

namespace {

// playbin's flag for drawing the file's own subtitle streams: the program draws its captions itself.
constexpr guint kPlayFlagText = 1u << 2;

// The frame converted ahead of its clock wait rides on its buffer to the sink's render.
GQuark ShownQuark() {
    // Made once, then used as the key under which OnBufferArrives leaves a converted picture on a
    // buffer for TakeSample.
    static const GQuark quark = g_quark_from_static_string("calvetta-shown-image");
    return quark;
}

// Destroy function for a picture left on a buffer that TakeSample never claims.
void DeleteImage(gpointer p) { delete static_cast<QImage*>(p); }

QString ErrorText(GError* err) { return err ? QString::fromUtf8(err->message) : QString(); }

}  // namespace

QString MediaStateName(TMediaState state) {
    switch (state) {
        case TMediaState::msUninitialized: return QStringLiteral("Uninitialized");
        case TMediaState::msStopped: return QStringLiteral("Stopped");
        case TMediaState::msPaused: return QStringLiteral("Paused");
        case TMediaState::msPlaying: return QStringLiteral("Playing");
        case TMediaState::msError: return QStringLiteral("Error");
    }
    return QString();
}

TMediaPlayer::TMediaPlayer(QObject* parent) : QObject(parent) { EnsureGstInit(); }

// Close takes the pipeline to NULL before the player that its callbacks point to goes away.
TMediaPlayer::~TMediaPlayer() { Close(); }

// Without a usable source or area, or when the aspect is not kept, the picture fills the area.
// Otherwise it takes the full width and derives the height, dropping to the full height when that
// overflows. Example: 720x480 with pixel aspect 32/27 gives aspect 1.778; in 800x600 that is
// 800x450, in 800x400 the height 450 overflows, so 711x400. Neither side goes below 1.
QSize TMediaPlayer::FitPicture(const QSize& source, double pixelAspect, const QSize& area, bool keepAspect) {
    if (source.isEmpty() || area.isEmpty() || !keepAspect) return area;
    const double aspect = source.width() * pixelAspect / source.height();
    int w = area.width(), h = qRound(w / aspect);
    if (h > area.height()) {
        h = area.height();
        w = qRound(h * aspect);
    }
    return QSize(qMax(1, w), qMax(1, h));
}

// Returns a sink the caller owns one reference to, and sets fFakeAudio when it is the clocked
// fakesink. A device sink is kept only when it reaches READY and holds no child named
// fake-audio-sink.
GstElement* TMediaPlayer::MakeAudioSink() {
    // autoaudiosink quietly drops to its own fake sink when no device opens; find that out now, so
    // the fall-back is ours, clocked, and logged once.
    static bool loggedFallback = false;
    fFakeAudio = false;
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (sink) {
        gst_object_ref_sink(sink);
        bool usable = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        if (usable) {
            GstElement* fake = gst_bin_get_by_name(GST_BIN(sink), "fake-audio-sink");
            if (fake) {
                usable = false;
                gst_object_unref(fake);
            }
        }
        // Back to NULL whether kept or not: playbin brings a kept sink up again with the rest of
        // the pipeline.
        gst_element_set_state(sink, GST_STATE_NULL);
        if (!usable) {
            gst_object_unref(sink);
            sink = nullptr;
        }
    }
    if (!sink) {
        sink = gst_element_factory_make("fakesink", "audio-fallback");
        gst_object_ref_sink(sink);
        // sync TRUE makes the fake sink wait on the clock, so playback without a device still runs
        // at real speed.
        g_object_set(sink, "sync", TRUE, nullptr);
        fFakeAudio = true;
        // Static, so the fall-back is logged once per process, not once per file.
        if (!loggedFallback) {
            loggedFallback = true;
            emit Log(QStringLiteral("Audio: no sound device could be opened, playing into a clocked fake sink"), 1);
        }
    }
    return sink;
}

// Closes any earlier media, builds a playbin with a video bin of videoconvert and appsink, an
// audio sink and the optional stream switch, then moves it to PAUSED and waits until the bus
// handler reports preroll done or an error. Once built, the pipeline stays in place on every
// return, failures and timeout included; the next Render or Close takes it down.
TRenderResult TMediaPlayer::Render(const QString& fileName, int timeoutMs) {
    Close();
    TRenderResult result;

    QFileInfo info(fileName);
    // Close has already run, so a missing file leaves no pipeline and State reads msUninitialized.
    if (!info.isFile() || !info.isReadable()) {
        result.Code = RENDER_NOT_FOUND;
        result.Text = QStringLiteral("File not found or not readable: %1").arg(fileName);
        return result;
    }

    fPipeline = gst_element_factory_make("playbin", "player");
    if (!fPipeline) {
        result.Text = QStringLiteral("no element \"playbin\"");
        return result;
    }
    gst_object_ref_sink(fPipeline);
    fFileName = info.absoluteFilePath();

    GstElement* videoBin = gst_bin_new("video-out");
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    fAppSink = gst_element_factory_make("appsink", "frames");
    // Any raw format the decoder gives: each frame is scaled in it and converted to RGB once, at the size shown.
    GstCaps* caps = gst_caps_from_string("video/x-raw");
    // max-buffers 2 bounds the frames queued in the sink, and with enable-last-sample off the sink
    // keeps no extra sample; fFrameSample is the one held.
    g_object_set(fAppSink, "caps", caps, "sync", TRUE, "max-buffers", 2u, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* s, gpointer self) {
        return static_cast<GstFlowReturn>(OnNewSample(s, self));
    };
    callbacks.new_preroll = [](GstAppSink* s, gpointer self) {
        return static_cast<GstFlowReturn>(OnNewPreroll(s, self));
    };
    // No destroy function: the callbacks hold a bare pointer to the player, so the pipeline must
    // be down before the player is destroyed, as the destructor's Close does.
    gst_app_sink_set_callbacks(GST_APP_SINK(fAppSink), &callbacks, this, nullptr);
    gst_bin_add_many(GST_BIN(videoBin), convert, fAppSink, nullptr);
    gst_element_link(convert, fAppSink);
    // Frames are converted as they reach the sink, before it waits for their moment, so that the conversion
    // takes nothing from the time the picture is shown.
    GstPad* sinkPad = gst_element_get_static_pad(fAppSink, "sink");
    // The probe runs on the streaming thread for every buffer entering the appsink, ahead of the
    // sink's clock wait.
    gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* p, GstPadProbeInfo* info, gpointer self) {
            OnBufferArrives(p, GST_PAD_PROBE_INFO_BUFFER(info), self);
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    gst_object_unref(sinkPad);
    GstPad* pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(videoBin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);

    gchar* uri = gst_filename_to_uri(fFileName.toUtf8().constData(), nullptr);
    guint flags = 0;
    g_object_get(fPipeline, "flags", &flags, nullptr);
    GstElement* audioSink = MakeAudioSink();
    g_object_set(fPipeline, "uri", uri, "video-sink", videoBin, "audio-sink", audioSink, "flags",
                 flags & ~kPlayFlagText, nullptr);
    g_free(uri);
    gst_object_unref(audioSink);  // playbin holds its own reference now
    if (fUseSwitch) {
        fSwitch = gst_element_factory_make("velaudioswitch", nullptr);
        if (fSwitch)
            g_object_set(fPipeline, "audio-stream-combiner", fSwitch, nullptr);  // sinks the floating reference
        else
            emit Log(QStringLiteral("Audio: the element velaudioswitch is not installed, playbin selects the streams"),
                     1);
    }
    // Applies the attenuation remembered from before the open; with no pipeline the call had only
    // stored it.
    SetVolumeAttenuation(fAttenuation);

    {
        // Cleared before the bus handler is set and the state changes, so nothing reported by an
        // earlier pipeline counts for this one.
        std::lock_guard<std::mutex> lock(fRenderLock);
        fRenderDone = false;
        fRenderError.clear();
        fRenderErrorCode = 0;
        fMissing.clear();
    }
    // Messages already queued from the closed pipeline carry an older generation and are thrown
    // away on the GUI thread.
    ++fGeneration;
    GstBus* bus = gst_element_get_bus(fPipeline);
    // The sync handler sees every message on the thread that posts it and drops it, so nothing
    // collects in the bus queue.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus* b, GstMessage* m, gpointer self) {
            return static_cast<GstBusSyncReply>(BusSyncHandler(b, m, self));
        },
        this, nullptr);
    gst_object_unref(bus);

    fRate = 1.0;
    fStopped = false;
    // The change failed at once: an error message may still be on its way, so up to 500 ms is
    // given for its text before the checks below.
    if (gst_element_set_state(fPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        std::unique_lock<std::mutex> lock(fRenderLock);
        fRenderCond.wait_for(lock, std::chrono::milliseconds(500), [this] { return fRenderDone; });
    } else {
        std::unique_lock<std::mutex> lock(fRenderLock);
        // On timeout the result is RENDER_TIMEOUT and the half-ready pipeline is left in place.
        if (!fRenderCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fRenderDone; })) {
            result.Code = RENDER_TIMEOUT;
            result.Text = QStringLiteral("The media did not become ready in time");
            return result;
        }
    }
    std::lock_guard<std::mutex> lock(fRenderLock);
    // Failure when an error arrived or nothing arrived at all. Missing plugins explain it first
    // (RENDER_NO_DECODER); otherwise a resource error of kind not found gives RENDER_NOT_FOUND and
    // anything else RENDER_FAILED. Preroll that finished while plugins were reported missing is
    // RENDER_PARTIAL.
    if (!fRenderError.isEmpty() || !fRenderDone) {
        if (!fMissing.isEmpty()) {
            result.Code = RENDER_NO_DECODER;
            result.Text = fMissing.join(QStringLiteral(", "));
        } else {
            result.Code = fRenderErrorCode == GST_RESOURCE_ERROR_NOT_FOUND ? RENDER_NOT_FOUND : RENDER_FAILED;
            result.Text = fRenderError.isEmpty() ? QStringLiteral("The media could not be played") : fRenderError;
        }
        return result;
    }
    if (!fMissing.isEmpty()) {
        result.Code = RENDER_PARTIAL;
        result.Text = QStringLiteral("Some streams cannot be played: ") + fMissing.join(QStringLiteral(", "));
        return result;
    }
    result.Code = RENDER_OK;
    return result;
}

// Takes the pipeline to NULL before removing the bus handler and releasing it, so no streaming
// thread is still posting or rendering. The generation bump voids messages already queued; the
// scaler and the held frame are dropped under their own locks. With no pipeline it still resets
// the file name, the flags and the frame.
void TMediaPlayer::Close() {
    if (fPipeline) {
        gst_element_set_state(fPipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(fPipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(fPipeline);
        fPipeline = nullptr;
        fAppSink = nullptr;
        fSwitch = nullptr;
        ++fGeneration;
    }
    fFileName.clear();
    fStopped = false;
    fSeekTarget = -1;
    {
        QMutexLocker scaleLock(&fScaleLock);
        fScaler.reset();
    }
    QMutexLocker lock(&fFrameLock);
    fFrame = TVideoFrame();
    if (fFrameSample) gst_sample_unref(fFrameSample);
    fFrameSample = nullptr;
}

// Runs on whichever thread posts the message. It records only what Render waits for: ASYNC_DONE
// marks preroll done, the first error before that stores its text and code, and missing-plugin
// descriptions are collected. Every message, these included, is then forwarded to the GUI thread
// for HandleMessage.
int TMediaPlayer::BusSyncHandler(GstBus*, GstMessage* msg, void* p) {
    auto* self = static_cast<TMediaPlayer*>(p);
    switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ASYNC_DONE: {
            std::lock_guard<std::mutex> lock(self->fRenderLock);
            self->fRenderDone = true;
            self->fRenderCond.notify_all();
            break;
        }
        case GST_MESSAGE_ERROR: {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            std::lock_guard<std::mutex> lock(self->fRenderLock);
            if (!self->fRenderDone) {
                self->fRenderError = ErrorText(err);
                // Only resource-domain codes are kept, so the not-found test in Render cannot
                // match a code from another domain.
                self->fRenderErrorCode = err && err->domain == GST_RESOURCE_ERROR ? err->code : 0;
                self->fRenderDone = true;
                self->fRenderCond.notify_all();
            }
            if (err) g_error_free(err);
            break;
        }
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(msg)) {
                gchar* desc = gst_missing_plugin_message_get_description(msg);
                std::lock_guard<std::mutex> lock(self->fRenderLock);
                self->fMissing << QString::fromUtf8(desc);
                g_free(desc);
            }
            break;
        default: break;
    }
    const quint64 generation = self->fGeneration.load();
    const quint64 seekSerial = self->fSeekSerial.load();
    // The extra reference keeps the message alive until the queued call runs; that call releases
    // it even when the message is stale.
    gst_message_ref(msg);
    QMetaObject::invokeMethod(
        self,
        [self, msg, generation, seekSerial] {
            // The counters read at posting time are compared with their values now; a message from
            // a pipeline closed or replaced since is dropped. Example: a seek raises the serial to
            // 5; an ASYNC_DONE posted while it was still 4 does not clear fSeekTarget, one posted
            // at 5 does.
            if (generation == self->fGeneration.load()) {
                // The seek that was under way when this completion was posted is done: from now on the
                // pipeline's own answer counts, also when it has none.
                if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE && seekSerial == self->fSeekSerial.load())
                    self->fSeekTarget = -1;
                self->HandleMessage(msg);
            }
            gst_message_unref(msg);
        },
        Qt::QueuedConnection);
    return GST_BUS_DROP;
}

// Runs on the GUI thread. Each handled type emits Notification with the type's name and two
// numbers, then its own signal where there is one; other types are ignored.
void TMediaPlayer::HandleMessage(GstMessage* msg) {
    const GstMessageType type = GST_MESSAGE_TYPE(msg);
    const QString name = QString::fromUtf8(gst_message_type_get_name(type));
    switch (type) {
        case GST_MESSAGE_EOS:
            emit Notification(name, 0, 0);
            emit EndOfStream();
            break;
        case GST_MESSAGE_ASYNC_DONE: {
            GstClockTime running = GST_CLOCK_TIME_NONE;
            gst_message_parse_async_done(msg, &running);
            // Running time in ms, or -1 when the message carries none; 1500000000 ns reads as
            // 1500.
            emit Notification(name, GST_CLOCK_TIME_IS_VALID(running) ? qint64(running / GST_MSECOND) : -1, 0);
            emit AsyncDone();
            break;
        }
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError* err = nullptr;
            gchar* debug = nullptr;
            if (type == GST_MESSAGE_ERROR)
                gst_message_parse_error(msg, &err, &debug);
            else
                gst_message_parse_warning(msg, &err, &debug);
            // For errors and warnings the two numbers are the error's domain quark and code, 0 and
            // 0 when nothing could be parsed.
            emit Notification(name, err ? err->domain : 0, err ? err->code : 0);
            const QString text = ErrorText(err);
            if (type == GST_MESSAGE_ERROR)
                emit ErrorAbort(text);
            else
                emit Warning(text);
            if (err) g_error_free(err);
            g_free(debug);
            break;
        }
        case GST_MESSAGE_STATE_CHANGED:
            // State changes of child elements are skipped; only the pipeline's own are reported,
            // as old and new GstState.
            if (GST_MESSAGE_SRC(msg) == GST_OBJECT(fPipeline)) {
                GstState oldState, newState;
                gst_message_parse_state_changed(msg, &oldState, &newState, nullptr);
                emit Notification(name, oldState, newState);
            }
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(msg)) emit Notification(QStringLiteral("missing-plugin"), 0, 0);
            break;
        case GST_MESSAGE_CLOCK_LOST:
            // The pipeline picks a new clock only on a new PLAYING transition.
            emit Notification(name, 0, 0);
            // Done only while the player is really playing; a paused or stopped player picks the
            // new clock on its next Run.
            if (fPipeline && !fStopped && State() == TMediaState::msPlaying) {
                gst_element_set_state(fPipeline, GST_STATE_PAUSED);
                gst_element_set_state(fPipeline, GST_STATE_PLAYING);
            }
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            emit Notification(name, 0, 0);
            emit DurationChanged();
            break;
        case GST_MESSAGE_STREAM_START: emit Notification(name, 0, 0); break;
        default: break;
    }
}

int TMediaPlayer::OnNewSample(GstAppSink* sink, void* self) {
    return static_cast<TMediaPlayer*>(self)->TakeSample(sink, false);
}

int TMediaPlayer::OnNewPreroll(GstAppSink* sink, void* self) {
    return static_cast<TMediaPlayer*>(self)->TakeSample(sink, true);
}

// Converts one decoded buffer to the picture shown, scaled to fit the area. Called from the probe
// and TakeSample on the streaming thread and from SetPictureArea on the GUI thread, so fScaleLock
// is held over the whole conversion and fArea, fKeepAspect and fScaler cannot change under it.
// Returns a null image when the caps cannot be read.
QImage TMediaPlayer::ShownImage(GstCaps* caps, GstBuffer* buffer) {
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return QImage();
    QMutexLocker lock(&fScaleLock);
    QSize size =
        FitPicture(QSize(info.width, info.height),
                   info.par_n > 0 && info.par_d > 0 ? double(info.par_n) / info.par_d : 1.0, fArea, fKeepAspect);
    // An empty fit, as before any area is set, falls back to the decoded size.
    if (size.isEmpty()) size = QSize(info.width, info.height);
    if (!fScaler) fScaler = std::make_unique<TFrameScaler>(fAllocator);
    return fScaler->Convert(caps, buffer, size);
}

void TMediaPlayer::OnBufferArrives(GstPad* pad, GstBuffer* buffer, void* p) {
    auto* self = static_cast<TMediaPlayer*>(p);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    QImage image = self->ShownImage(caps, buffer);
    if (caps) gst_caps_unref(caps);
    // Always set: a buffer that comes round again from its pool must not bring an older frame's picture.
    gst_mini_object_set_qdata(GST_MINI_OBJECT(buffer), ShownQuark(), image.isNull() ? nullptr : new QImage(image),
                              image.isNull() ? nullptr : DeleteImage);
}

int TMediaPlayer::TakeSample(GstAppSink* sink, bool preroll) {
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    TVideoFrame frame;
    frame.SourceSize = QSize(info.width, info.height);
    frame.PixelAspect = info.par_d > 0 && info.par_n > 0 ? double(info.par_n) / info.par_d : 1.0;
    // Stealing takes the picture off the buffer without its destroy function running, so it is
    // moved out and deleted here.
    if (auto* early = static_cast<QImage*>(gst_mini_object_steal_qdata(GST_MINI_OBJECT(buffer), ShownQuark()))) {
        frame.Image = std::move(*early);
        delete early;
    }
    {
        // The area may have changed since the frame arrived.
        QMutexLocker lock(&fScaleLock);
        QSize size = FitPicture(frame.SourceSize, frame.PixelAspect, fArea, fKeepAspect);
        if (size.isEmpty()) size = frame.SourceSize;
        if (frame.Image.size() != size) {
            // ShownImage takes fScaleLock itself and QMutex does not recurse, so the lock is
            // released first.
            lock.unlock();
            frame.Image = ShownImage(caps, buffer);
        }
    }
    if (frame.Image.isNull()) {
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        // Stream time is the position in the media, not the running time, so it stays meaningful
        // after seeks and rate changes; when it cannot be computed the raw PTS is used.
        guint64 streamTime = segment ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts) : pts;
        if (!GST_CLOCK_TIME_IS_VALID(streamTime)) streamTime = pts;
        frame.PtsMs = qint64(streamTime / GST_MSECOND);
    }
    GstSample* older;
    {
        QMutexLocker lock(&fFrameLock);
        fFrame = frame;
        older = fFrameSample;
        fFrameSample = sample;
    }
    if (older) gst_sample_unref(older);
    PostFrameReady();
    return GST_FLOW_OK;
}

// Coalesces notices: only the first frame since the last delivery posts one, and the flag is
// cleared on the GUI thread before the signal, so a frame stored during the slot posts again. A
// receiver reads CurrentFrame and gets only the newest of several frames.
void TMediaPlayer::PostFrameReady() {
    if (!fFramePosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                fFramePosted = false;
                emit FrameReady();
            },
            Qt::QueuedConnection);
    }
}

void TMediaPlayer::SetPictureArea(const QSize& area, bool keepAspect) {
    {
        QMutexLocker lock(&fScaleLock);
        if (fArea == area && fKeepAspect == keepAspect) return;
        fArea = area;
        fKeepAspect = keepAspect;
    }
    // Playing, the next frame comes at the new size; a still picture is converted again from its decoded frame.
    if (Running()) return;
    // A still picture is converted again from a reference taken under fFrameLock, but the
    // conversion itself runs outside that lock.
    GstSample* sample = nullptr;
    {
        QMutexLocker lock(&fFrameLock);
        if (fFrameSample) sample = gst_sample_ref(fFrameSample);
    }
    if (!sample) return;
    const QImage image = ShownImage(gst_sample_get_caps(sample), gst_sample_get_buffer(sample));
    {
        QMutexLocker lock(&fFrameLock);
        // Stored only if no newer frame replaced the sample during the conversion.
        if (!image.isNull() && fFrameSample == sample) fFrame.Image = image;
    }
    gst_sample_unref(sample);
    PostFrameReady();
}

// The scaler is dropped so that the next conversion makes one with the new allocator.
void TMediaPlayer::SetPictureAllocator(TPictureAllocator allocator) {
    QMutexLocker lock(&fScaleLock);
    fAllocator = std::move(allocator);
    fScaler.reset();
}

TVideoFrame TMediaPlayer::CurrentFrame() const {
    QMutexLocker lock(&fFrameLock);
    return fFrame;
}

bool TMediaPlayer::Run() {
    if (!fPipeline) return false;
    fStopped = false;
    return gst_element_set_state(fPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool TMediaPlayer::Pause() {
    if (!fPipeline) return false;
    fStopped = false;
    return gst_element_set_state(fPipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool TMediaPlayer::Stop() {
    if (!fPipeline) return false;
    // A paused pipeline keeps its position and its picture, which is what a stopped player shows.
    const bool ok = gst_element_set_state(fPipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    // Set even when the change failed, so State reads msStopped either way.
    fStopped = true;
    return ok;
}

// Non-blocking: the query waits 0. A failed state or a change still under way reads as msError;
// READY or NULL read as msStopped.
TMediaState TMediaPlayer::State() const {
    if (!fPipeline) return TMediaState::msUninitialized;
    if (fStopped) return TMediaState::msStopped;
    GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn ret = gst_element_get_state(fPipeline, &current, &pending, 0);
    if (ret == GST_STATE_CHANGE_FAILURE || ret == GST_STATE_CHANGE_ASYNC) return TMediaState::msError;
    if (current == GST_STATE_PLAYING) return TMediaState::msPlaying;
    if (current == GST_STATE_PAUSED) return TMediaState::msPaused;
    return TMediaState::msStopped;
}

bool TMediaPlayer::Running() const {
    // Uses the target state, so it is true right after Run, before the pipeline has reached
    // PLAYING.
    return fPipeline && !fStopped && GST_STATE_TARGET(fPipeline) == GST_STATE_PLAYING;
}

// Milliseconds; -1 without a pipeline, or when the query fails with no seek under way.
qint64 TMediaPlayer::Position() const {
    gint64 pos = 0;
    if (!fPipeline) return -1;
    // Right after a flushing seek the sinks cannot answer yet; the position is then the seek's target.
    if (!gst_element_query_position(fPipeline, GST_FORMAT_TIME, &pos) || pos < 0) return fSeekTarget;
    return pos / GST_MSECOND;
}

// Gives the position in ns with the steady-clock moment it belongs to, the middle of the query. A
// query taking 200 µs or more is repeated, up to five tries, the last kept whatever it took:
// before 1000000 and after 1300000 took 300 µs, so it is tried again. advancing is true only while
// playing.
bool TMediaPlayer::PositionSample(qint64& positionNs, qint64& readNs, bool& advancing) const {
    advancing = false;
    if (!fPipeline) return false;
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The query takes locks in the sinks: a thread put aside in the middle of it would tie the position to the
    // wrong moment. A reading that took long is taken again.
    gint64 pos = 0;
    bool known = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 before = now();
        known = gst_element_query_position(fPipeline, GST_FORMAT_TIME, &pos) && pos >= 0;
        const qint64 after = now();
        readNs = before + (after - before) / 2;
        if (!known || after - before < 200000) break;
    }
    if (!known) {
        // With no answer the pending seek target is given instead, as not advancing; with no seek
        // either the result is false.
        if (fSeekTarget < 0) return false;
        positionNs = fSeekTarget * GST_MSECOND;
        return true;
    }
    positionNs = pos;
    advancing = !fStopped && State() == TMediaState::msPlaying;
    return true;
}

qint64 TMediaPlayer::Duration() const {
    gint64 dur = 0;
    if (!fPipeline || !gst_element_query_duration(fPipeline, GST_FORMAT_TIME, &dur) || dur < 0) return -1;
    return dur / GST_MSECOND;
}

// Every seek flushes. The serial is raised before the seek so that an ASYNC_DONE posted earlier
// cannot clear the new target. Negative times are clamped to 0: Seek(-200, ...) seeks to 0 and
// Position reads 0 until the pipeline answers. The stop position is left unchanged.
bool TMediaPlayer::Seek(qint64 ms, double rate, int snapFlags) {
    if (!fPipeline) return false;
    ++fSeekSerial;
    fSeekTarget = qMax<qint64>(0, ms);
    const int flags = GST_SEEK_FLAG_FLUSH | snapFlags;
    const bool ok =
        gst_element_seek(fPipeline, rate, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags), GST_SEEK_TYPE_SET,
                         gint64(qMax<qint64>(0, ms)) * GST_MSECOND, GST_SEEK_TYPE_NONE, -1);
    if (!ok) fSeekTarget = -1;  // nothing is under way that could stand for the position
    return ok;
}

bool TMediaPlayer::SeekKeyFrame(qint64 ms, TSnap snap) {
    const int side = snap == TSnap::After     ? GST_SEEK_FLAG_SNAP_AFTER
                     : snap == TSnap::Nearest ? GST_SEEK_FLAG_SNAP_NEAREST
                                              : GST_SEEK_FLAG_SNAP_BEFORE;
    return Seek(ms, fRate, GST_SEEK_FLAG_KEY_UNIT | side);
}

bool TMediaPlayer::SeekAccurate(qint64 ms) { return Seek(ms, fRate, GST_SEEK_FLAG_ACCURATE); }

bool TMediaPlayer::SetRate(double rate) {
    // Zero or negative rates are refused; fRate changes only after the seek was accepted.
    if (!fPipeline || rate <= 0) return false;
    // A flushing seek to the current position carries the new rate (an instant rate change breaks the
    // Matroska demuxer's stream here).
    const qint64 pos = Position();
    if (!Seek(pos < 0 ? 0 : pos, rate, GST_SEEK_FLAG_ACCURATE)) return false;
    fRate = rate;
    return true;
}

void TMediaPlayer::SetVolumeAttenuation(int centiDb) {
    // Hundredths of a dB, clamped to -10000..0 and kept for the next Render when no pipeline
    // exists. Linear volume is 10^(centiDb/2000): -2000 gives 0.1, -600 about 0.5, and -10000
    // gives 0.
    fAttenuation = qBound(-10000, centiDb, 0);
    if (!fPipeline) return;
    const double linear = fAttenuation <= -10000 ? 0.0 : std::pow(10.0, fAttenuation / 2000.0);
    g_object_set(fPipeline, "volume", linear, nullptr);
}

bool TMediaPlayer::HasVideo() const {
    gint n = 0;
    if (fPipeline) g_object_get(fPipeline, "n-video", &n, nullptr);
    return n > 0;
}

bool TMediaPlayer::HasAudio() const {
    gint n = 0;
    if (fPipeline) g_object_get(fPipeline, "n-audio", &n, nullptr);
    return n > 0;
}

QSize TMediaPlayer::VideoSize() const {
    // The decoded size from the appsink's negotiated caps; empty before negotiation, without video
    // or when the caps cannot be read.
    if (!fAppSink || !HasVideo()) return QSize();
    QSize size;
    GstPad* pad = gst_element_get_static_pad(fAppSink, "sink");
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) size = QSize(info.width, info.height);
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
    return size;
}

int TMediaPlayer::DeclaredFrameMs() const {
    const double rate = DeclaredFrameRate();
    // Rounded frame length: 25 fps gives 40 ms, 30000/1001 fps gives 33; an unknown rate gives 0.
    return rate > 0 ? int(std::lround(1000.0 / rate)) : 0;
}

double TMediaPlayer::DeclaredFrameRate() const {
    if (!fAppSink || !HasVideo()) return 0;
    double rate = 0;
    GstPad* pad = gst_element_get_static_pad(fAppSink, "sink");
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        // 0/1 is a variable rate: nothing to go by.
        if (gst_video_info_from_caps(&info, caps) && info.fps_n > 0 && info.fps_d > 0)
            rate = double(info.fps_n) / info.fps_d;
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
    return rate;
}

// Returns the stream count and fills names and active, or -1. Without the switch, -1 means fewer
// than two streams or no valid current one, with names left empty and active at -1.
int TMediaPlayer::AudioStreams(QStringList& names, int& active) const {
    names.clear();
    active = -1;
    if (!fPipeline) return -1;
    // The switch's streams come named after their tracks.
    if (fSwitch) return GetSwitchAudioStreams(fSwitch, names, active);
    gint n = 0, current = -1;
    g_object_get(fPipeline, "n-audio", &n, "current-audio", &current, nullptr);
    if (n < 2 || current < 0 || current >= n) return -1;
    // playbin's own selector: each stream's tags are on the selector input that playbin links it to.
    for (gint i = 0; i < n; ++i) {
        QString language, title;
        GstPad* pad = nullptr;
        g_signal_emit_by_name(fPipeline, "get-audio-pad", i, &pad);
        if (pad) {
            TrackTagsOfPad(pad, language, title);
            gst_object_unref(pad);
        }
        names << AudioStreamName(language, title);
    }
    active = current;
    return n;
}

bool TMediaPlayer::SetAudioStream(int item) {
    if (!fPipeline) return false;
    if (fSwitch) return SetSwitchAudioStream(fSwitch, item);
    // Menu items are mapped to stream numbers by AudioStreamOfMenuItem; a number outside the
    // streams playbin has gives false and changes nothing.
    const int stream = AudioStreamOfMenuItem(item);
    gint n = 0;
    g_object_get(fPipeline, "n-audio", &n, nullptr);
    if (stream < 0 || stream >= n) return false;
    g_object_set(fPipeline, "current-audio", stream, nullptr);
    return true;
}
