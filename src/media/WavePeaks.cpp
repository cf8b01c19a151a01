// The peaks pipeline: uridecodebin → audioconvert → audioresample → mono S16 at the stream's rate → appsink, pulled on
// a worker thread without clock sync, so it runs as fast as the decoder. Playback has its own pipeline and never waits
// for this one.
#include "media/WavePeaks.h"

#include "document/FilmCache.h"
#include "media/AudioSwitchStreams.h"
#include "media/GstPads.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// LoadCachedPeaks rejects any cache file whose first word is not this value, so a foreign or
// damaged file is computed again instead of read.
constexpr quint32 kMagic = 0x50575643;  // "CVWP"
// A cache written with another version fails to load and is recomputed.
constexpr quint32 kVersion = 1;
// decodebin's answer to autoplug-select that leaves a stream without a decoder (not in a public header).
constexpr int kAutoplugSelectSkip = 2;

// Shared by the decodebin callbacks, which run on streaming threads, and the bus loop in
// ComputeWavePeaks, which reads the two flags on the calling thread; hence the atomics. Convert is
// the element the first raw audio pad is linked to.
struct TPipeState {
    GstElement* Convert = nullptr;
    std::atomic<bool> AudioLinked{false};
    std::atomic<bool> NoMorePads{false};
};

// Pictures and text streams are never decoded: the envelope needs the sound only.
int OnAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
    // A decoder for anything but audio is skipped. Demuxers, parsers and audio decoders are left
    // to decodebin's usual choice.
    if (gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER) &&
        !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO))
        return kAutoplugSelectSkip;
    return 0;
}

// AudioLinked is set only when the link succeeded. The bus loop uses it to tell a file without
// audio from one that failed.
void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* st = static_cast<TPipeState*>(data);
    // The first audio stream is the envelope's; a second one stays unlinked.
    if (LinkFirstRawPad(pad, st->Convert, "audio/x-raw")) st->AudioLinked = true;
}

// Once no further pads can come and none was linked, the bus loop ends with prNoAudio.
void OnNoMorePads(GstElement*, gpointer data) { static_cast<TPipeState*>(data)->NoMorePads = true; }

// Folds mono samples at the stream's rate into 10 ms peaks; step k ends at sample (k + 1) * rate / 100, so rates
// that are not a multiple of 100 (22050, 11025) keep their steps on the 10 ms grid.
struct TFolder {
    // The destination vector, held by reference: entry k is the peak of step k, so Out.size() is
    // also the number of steps finished.
    std::vector<uint16_t>& Out;
    qint64 Rate = 0;
    qint64 Pos = 0;      // samples folded
    qint64 StepEnd = 0;  // sample where the step being folded ends
    int Peak = 0;
    explicit TFolder(std::vector<uint16_t>& out) : Out(out) {}
    // The time reached carries over to the new rate. At 44100 Hz with Pos 44100 (1000 ms), a
    // switch to 48000 sets Pos to 48000. The peak of the unfinished step is kept.
    void SetRate(qint64 rate) {
        if (rate == Rate || rate <= 0) return;
        // A new rate (a new stream or a format change) goes on from the time reached so far.
        const qint64 ms = Rate > 0 ? Pos * 1000 / Rate : 0;
        Rate = rate;
        Pos = ms * rate / 1000;
        StepEnd = NextEnd();
    }
    // End of the next step, from the step count rather than by adding a fixed length. With StepMs
    // 10 at 22050 Hz, step 0 ends at sample 220 and step 1 at 441, so the steps never drift off
    // the grid.
    qint64 NextEnd() const { return (qint64(Out.size()) + 1) * Rate * TWavePeaks::StepMs / 1000; }
    // Takes samples up to the current step's end, keeping the running maximum of absolute values
    // in Peak across calls, then flushes and goes on. A buffer can finish several steps or none.
    void Add(const int16_t* s, size_t n) {
        size_t i = 0;
        while (i < n) {
            const size_t take = size_t(std::min<qint64>(qint64(n - i), StepEnd - Pos));
            int peak = Peak;
            for (size_t k = 0; k < take; ++k) {
                const int v = std::abs(int(s[i + k]));
                peak = v > peak ? v : peak;
            }
            i += take;
            Pos += qint64(take);
            Peak = peak;
            if (Pos >= StepEnd) Flush();
        }
    }
    // Moves the position on without raising Peak. The first step flushed keeps any peak already
    // gathered; the steps after it are 0.
    void Silence(qint64 samples) {
        while (samples > 0) {
            const qint64 take = std::min<qint64>(samples, StepEnd - Pos);
            Pos += take;
            samples -= take;
            if (Pos >= StepEnd) Flush();
        }
    }
    void Flush() {
        // The absolute value of -32768 is 32768; the clamp keeps every peak within 0..32767, the
        // full scale the lane divides by.
        Out.push_back(uint16_t(std::min(Peak, 32767)));
        Peak = 0;
        StepEnd = NextEnd();
    }
    // Samples were folded past the last finished step. At the end of the stream this tail is
    // flushed so its sound is not lost.
    bool Partial() const { return Rate > 0 && Pos > qint64(Out.size()) * Rate * TWavePeaks::StepMs / 1000; }
    qint64 Samples() const { return Pos; }
};

// The appsink side of one computation, used on the streaming thread.
struct TSinkRun {
    TFolder Fold;
    std::function<void(int)> Progress;
    const std::atomic<bool>* Cancel = nullptr;
    GstElement* Pipe = nullptr;
    gint64 Duration = -1;
    int LastPercent = -1;
    bool GotSamples = false;
    std::atomic<bool> Eos{false};
    explicit TSinkRun(std::vector<uint16_t>& out) : Fold(out) {}

    // Runs on the streaming thread for each new sample. After a cancel, samples are pulled and
    // dropped so the pipeline does not block while it is torn down.
    void Take(GstAppSink* sink) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return;
        if (Cancel && Cancel->load()) {
            gst_sample_unref(sample);
            return;
        }
        GstBuffer* buf = gst_sample_get_buffer(sample);
        if (GstCaps* sc = gst_sample_get_caps(sample)) {
            gint rate = 0;
            // The rate is read from every sample's caps; SetRate ignores an unchanged or
            // non-positive rate.
            if (gst_structure_get_int(gst_caps_get_structure(sc, 0), "rate", &rate)) Fold.SetRate(rate);
        }
        GstMapInfo map;
        // Buffers that come before any rate is known are dropped.
        if (Fold.Rate > 0 && buf && gst_buffer_map(buf, &map, GST_MAP_READ)) {
            // Place the buffer by its time: a stream that starts late or has a gap keeps its peaks in place.
            if (GST_BUFFER_PTS_IS_VALID(buf)) {
                // The buffer's time in samples. Only a gap longer than one step (Rate / 100) is
                // filled. At 48000 Hz, PTS 2 s and 90000 samples folded give at = 96000 > 90480,
                // so 6000 samples of silence are added. Smaller jitter or overlap is ignored.
                const qint64 at = gst_util_uint64_scale_round(GST_BUFFER_PTS(buf), guint64(Fold.Rate), GST_SECOND);
                if (at > Fold.Samples() + Fold.Rate / 100) Fold.Silence(at - Fold.Samples());
            }
            // Mono S16: two bytes per sample.
            Fold.Add(reinterpret_cast<const int16_t*>(map.data), map.size / 2);
            gst_buffer_unmap(buf, &map);
            GotSamples = true;
        }
        gst_sample_unref(sample);
        if (!Progress) return;
        // The duration is queried until it is known. Progress stops at 99 and reports only
        // changes; 100 is sent only after success.
        if (Duration <= 0) gst_element_query_duration(Pipe, GST_FORMAT_TIME, &Duration);
        if (Duration > 0) {
            const qint64 doneNs = qint64(Fold.Out.size()) * TWavePeaks::StepMs * GST_MSECOND;
            const int pct = int(std::min<qint64>(99, doneNs * 100 / Duration));
            if (pct != LastPercent) Progress(LastPercent = pct);
        }
    }
};

// Empty text when the error is null.
QString GstText(GError* err) { return err ? QString::fromUtf8(err->message) : QString(); }

}  // namespace

// Steps overlapping [fromMs, toMs). With StepMs 10, from 25 to 41 gives steps 2 to 4. A range
// outside the peaks, or an empty one, gives 0.
int TWavePeaks::MaxIn(qint64 fromMs, qint64 toMs) const {
    qint64 a = std::max<qint64>(0, fromMs / StepMs);
    const qint64 b = std::min<qint64>(qint64(Peaks.size()), (toMs + StepMs - 1) / StepMs);
    int m = 0;
    for (; a < b; ++a) m = std::max<int>(m, Peaks[size_t(a)]);
    return m;
}

// Moves t to the nearest step where the level crosses a threshold within windowMs: upward when
// rise is set, downward otherwise. Returns t unchanged when it cannot decide.
qint64 SnapToSpeech(const TWavePeaks& peaks, qint64 t, bool rise, int windowMs) {
    const qint64 step = TWavePeaks::StepMs;
    const qint64 n = qint64(peaks.Peaks.size());
    if (n == 0 || t < 0) return t;
    // The noise floor: a low percentile of the second around the window; the loud level: the window's top.
    const qint64 a = std::max<qint64>(0, (t - windowMs - 1000) / step), b = std::min(n, (t + windowMs + 1000) / step);
    if (b - a < 4) return t;
    std::vector<uint16_t> around(peaks.Peaks.begin() + a, peaks.Peaks.begin() + b);
    // nth_element at one fifth gives the 20th percentile as the noise floor, never below 30.
    std::nth_element(around.begin(), around.begin() + around.size() / 5, around.end());
    const int floor = std::max<int>(around[around.size() / 5], 30);
    const int top = peaks.MaxIn(t - windowMs, t + windowMs + step);
    // Demands a top at least four times the floor. With floor 100 and top 900 the threshold is
    // 300, a quarter of the way up.
    if (top < floor * 4) return t;  // nothing clearly louder than the noise
    const int threshold = floor + (top - floor) / 4;
    qint64 best = -1;
    // first is at least 1 so that i - 1 stays valid; last is at most n - 1.
    const qint64 first = std::max<qint64>(1, (t - windowMs) / step), last = std::min(n - 1, (t + windowMs) / step);
    for (qint64 i = first; i <= last; ++i) {
        const bool before = peaks.Peaks[size_t(i - 1)] >= threshold, now = peaks.Peaks[size_t(i)] >= threshold;
        if ((rise && !before && now) || (!rise && before && !now))
            if (best < 0 || std::abs(i * step - t) < std::abs(best - t)) best = i * step;
    }
    return best < 0 ? t : best;
}

// Blocks until end of stream, an error or a cancel. On any result other than prDone, out.Peaks is
// left empty.
TPeaksResult ComputeWavePeaks(const QString& fileName, TWavePeaks& out, const std::function<void(int)>& progress,
                              const std::atomic<bool>* cancel, QString* error) {
    EnsureGstInit();
    out.Peaks.clear();
    if (!QFileInfo(fileName).isFile()) {
        if (error) *error = QStringLiteral("no such file: %1").arg(fileName);
        return TPeaksResult::prFailed;
    }
    TPipeState st;
    GstElement* pipe = gst_pipeline_new("wavepeaks");
    GstElement* src = gst_element_factory_make("uridecodebin", nullptr);
    st.Convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sinkEl = gst_element_factory_make("appsink", nullptr);
    if (!pipe || !src || !st.Convert || !resample || !sinkEl) {
        // Whichever elements were created are released when any is missing.
        for (GstElement* e : {pipe, src, st.Convert, resample, sinkEl})
            if (e) gst_object_unref(e);
        if (error) *error = QStringLiteral("GStreamer elements missing");
        return TPeaksResult::prFailed;
    }
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded();
    GstCaps* rawAudio = gst_caps_from_string("audio/x-raw");
    // The caps make uridecodebin stop at raw audio, and with expose-all-streams off, streams that
    // do not match them are not exposed.
    g_object_set(src, "uri", uri.constData(), "caps", rawAudio, "expose-all-streams", FALSE, nullptr);
    gst_caps_unref(rawAudio);
    // Any rate the decoder gives: resampling costs more than folding the samples as they are. The resampler only
    // works when a stream's rate is outside what the sink takes.
    g_object_set(resample, "quality", 0, nullptr);
    GstCaps* caps =
        gst_caps_from_string("audio/x-raw,format=S16LE,channels=1,layout=interleaved,rate=[ 4000, 192000 ]");
    // No clock sync, so samples come as fast as they are decoded. With at most 16 queued buffers
    // and drop off, a full sink makes the streaming thread wait instead of losing samples. Samples
    // arrive through callbacks, not signals.
    g_object_set(sinkEl, "caps", caps, "sync", FALSE, "max-buffers", 16u, "drop", FALSE, "emit-signals", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipe), src, st.Convert, resample, sinkEl, nullptr);
    // uridecodebin has no source pads yet; OnPadAdded links its audio pad to Convert later.
    gst_element_link_many(st.Convert, resample, sinkEl, nullptr);
    // st lives on this frame. It stays valid because the pipeline is set to NULL before the
    // function returns.
    g_signal_connect(src, "autoplug-select", G_CALLBACK(OnAutoplugSelect), &st);
    g_signal_connect(src, "pad-added", G_CALLBACK(OnPadAdded), &st);
    g_signal_connect(src, "no-more-pads", G_CALLBACK(OnNoMorePads), &st);

    // Samples are folded on the streaming thread as they arrive (no hand-over per buffer); this thread watches
    // the bus and the cancel flag. Setting the pipeline to NULL joins the streaming threads before `run` is read.
    TSinkRun run(out.Peaks);
    run.Progress = progress;
    run.Cancel = cancel;
    run.Pipe = pipe;
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = [](GstAppSink*, gpointer data) { static_cast<TSinkRun*>(data)->Eos = true; };
    callbacks.new_sample = [](GstAppSink* sink, gpointer data) -> GstFlowReturn {
        static_cast<TSinkRun*>(data)->Take(sink);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sinkEl), &callbacks, &run, nullptr);
    GstBus* bus = gst_element_get_bus(pipe);
    TPeaksResult result = TPeaksResult::prDone;
    // This first call is made on the calling thread; later calls come from the streaming thread.
    if (progress) progress(0);
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) result = TPeaksResult::prFailed;
    // The 50 ms wait on the bus bounds how long a cancel can go unnoticed.
    while (result == TPeaksResult::prDone && !run.Eos) {
        if (cancel && cancel->load()) {
            result = TPeaksResult::prCancelled;
            break;
        }
        if (GstMessage* msg = gst_bus_timed_pop_filtered(bus, 50 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
                GError* err = nullptr;
                gst_message_parse_error(msg, &err, nullptr);
                if (error) *error = GstText(err);
                g_clear_error(&err);
                // An error before any audio pad was linked counts as no audio; after one, as a
                // failure.
                result = st.AudioLinked ? TPeaksResult::prFailed : TPeaksResult::prNoAudio;
            } else {
                run.Eos = true;
            }
            gst_message_unref(msg);
        }
        if (result == TPeaksResult::prDone && st.NoMorePads && !st.AudioLinked) result = TPeaksResult::prNoAudio;
    }
    // Must come before run or out.Peaks is read: it stops the streaming threads that write them.
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipe);
    // An unreadable file is a failure, so it is not recorded as a file without audio.
    if (result == TPeaksResult::prNoAudio && !QFileInfo(fileName).isReadable()) result = TPeaksResult::prFailed;
    // End of stream without a single sample counts as no audio.
    if (result == TPeaksResult::prDone && !run.GotSamples) result = TPeaksResult::prNoAudio;
    if (result == TPeaksResult::prDone) {
        if (run.Fold.Partial()) run.Fold.Flush();
        if (progress) progress(100);
    } else {
        out.Peaks.clear();
    }
    return result;
}

// An empty name means no cache is used, and every cache function returns false.
QString WavePeaksCacheFile(const QString& mediaFile) { return FilmCacheFile(mediaFile, QStringLiteral(".peaks")); }

// Format: four little-endian 32-bit words (magic, version, step, count), 16 bytes, then count
// 16-bit peaks. The size check rejects truncated files and files with trailing data.
bool LoadCachedPeaks(const QString& mediaFile, TWavePeaks& out) {
    const QString name = WavePeaksCacheFile(mediaFile);
    if (name.isEmpty()) return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream in(&f);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0, version = 0, step = 0, count = 0;
    in >> magic >> version >> step >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || step != TWavePeaks::StepMs ||
        qint64(count) * 2 != f.size() - 16)
        return false;
    std::vector<uint16_t> peaks(count);
    if (count && f.read(reinterpret_cast<char*>(peaks.data()), qint64(count) * 2) != qint64(count) * 2) return false;
    out.Peaks = std::move(peaks);
    return true;
}

bool StoreCachedPeaks(const QString& mediaFile, const TWavePeaks& peaks) {
    const QString name = WavePeaksCacheFile(mediaFile);
    if (name.isEmpty() || !QDir().mkpath(FilmCacheFolder())) return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial cache.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream o(&f);
    o.setByteOrder(QDataStream::LittleEndian);
    o << kMagic << kVersion << quint32(TWavePeaks::StepMs) << quint32(peaks.Peaks.size());
    f.write(reinterpret_cast<const char*>(peaks.Peaks.data()), qint64(peaks.Peaks.size()) * 2);
    return f.commit();
}

// An empty marker beside the cache name records a file without audio, so it is not decoded again.
bool StoreCachedNoAudio(const QString& mediaFile) {
    const QString name = WavePeaksCacheFile(mediaFile);
    if (name.isEmpty() || !QDir().mkpath(FilmCacheFolder())) return false;
    QSaveFile f(name + QStringLiteral(".none"));
    return f.open(QIODevice::WriteOnly) && f.commit();
}

bool CachedNoAudio(const QString& mediaFile) {
    const QString name = WavePeaksCacheFile(mediaFile);
    return !name.isEmpty() && QFileInfo::exists(name + QStringLiteral(".none"));
}

// Lets shared_ptr<const TWavePeaks> travel through queued signal connections.
TWavePeaksJob::TWavePeaksJob(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<const TWavePeaks>>();
}

TWavePeaksJob::~TWavePeaksJob() { Cancel(); }

void TWavePeaksJob::Cancel() { fRun.Cancel(); }

// A cache hit emits Finished or NoAudio before Start returns. Otherwise the work runs through
// fRun, and its results reach the signals only through post. A cancelled run emits nothing.
void TWavePeaksJob::Start(const QString& mediaFile) {
    Cancel();
    auto cached = std::make_shared<TWavePeaks>();
    if (LoadCachedPeaks(mediaFile, *cached)) {
        emit Finished(cached);
        return;
    }
    if (CachedNoAudio(mediaFile)) {
        emit NoAudio();
        return;
    }
    fRun.Start(this, [this, mediaFile](auto post, const std::atomic<bool>* cancel) {
        auto peaks = std::make_shared<TWavePeaks>();
        QString error;
        const TPeaksResult r = ComputeWavePeaks(
            mediaFile, *peaks, [&](int pct) { post([this, pct] { emit Progress(pct); }); }, cancel, &error);
        // Caches are written on the worker before the result is posted. A failure writes neither
        // cache.
        if (r == TPeaksResult::prDone) StoreCachedPeaks(mediaFile, *peaks);
        if (r == TPeaksResult::prNoAudio) StoreCachedNoAudio(mediaFile);
        if (r == TPeaksResult::prDone)
            post([this, peaks] { emit Finished(peaks); });
        else if (r == TPeaksResult::prNoAudio)
            post([this] { emit NoAudio(); });
        else if (r == TPeaksResult::prFailed)
            post([this, error] { emit Failed(error); });
    });
}
