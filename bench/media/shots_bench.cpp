// Shot-change figures, run by hand:
//   media_shots_bench accuracy NAME=FILM...   recall of hard cuts on the exact frame and within one frame,
//       precision, cuts inside fades, fades cut twice, cuts on flashes, per sensitivity. NAME is a film of
//       tests/media/ShotFilms.h or random:SEED:SECONDS:FPS_N:FPS_D; the build writes the arguments for its eight
//       bench films to bench/media/shots-bench-films.txt. SHOTS_VERBOSE=1 lists every cut missed.
//   media_shots_bench speed FILM               scan speed as times real time, and the CPU it took
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "ShotFilms.h"
#include "document/ShotChanges.h"
#include "media/ShotScan.h"

namespace {

// Returns the CPU time of the whole process, all threads together, in seconds. The difference
// between two calls is the CPU spent between them.
double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Plan holds where the cuts, fades and flashes truly are. Scan holds what ScanShots read from
// File. Score compares detections made from Scan against Plan.
struct TFilm {
    TShotFilmPlan Plan;
    QString File;
    TShotScan Scan;
};

// Totals summed over every film for one sensitivity. Cuts is the divisor for recall; Found minus
// InFade is the divisor for precision.
struct TCount {
    int Cuts = 0, Exact = 0, WithinOne = 0, Found = 0, Matched = 0, InFade = 0, FadesCutTwice = 0, OnFlash = 0;
};

// Turns each detected time into the nearest frame and scores it against the plan. At FpsN 25 and
// FpsD 1, a frame is 40 ms, so 1019 ms falls on frame 25 and 1020 ms on frame 26.
void Score(const TFilm& film, int sensitivity, TCount& c) {
    const QVector<qint64> found = DetectShotCuts(film.Scan, sensitivity);
    const TShotFilmPlan& p = film.Plan;
    const double frame = 1000.0 * p.FpsD / p.FpsN;
    auto frameOf = [&](qint64 ms) { return int(std::floor(ms / frame + 0.5)); };
    const std::vector<int> cuts = p.HardCuts();
    c.Cuts += int(cuts.size());
    c.Found += found.size();
    // A cut counts at most once as exact and once as within one frame, however many detections lie
    // near it.
    for (int cut : cuts) {
        bool exact = false, near = false;
        for (qint64 t : found) {
            exact |= frameOf(t) == cut;
            near |= std::abs(frameOf(t) - cut) <= 1;
        }
        c.Exact += exact;
        c.WithinOne += near;
        if (!exact && qEnvironmentVariableIsSet("SHOTS_VERBOSE")) {
            const TShotFrame& f = film.Scan.Frames[size_t(cut)];
            bool dark = false;
            int at = 0;
            // The running start frame `at` finds the segment that begins exactly on the cut; that
            // segment's Dark flag marks the cut as one into a dark shot.
            for (const TShotSegment& seg : p.Segments) {
                if (at == cut) dark = seg.Dark;
                at += seg.Frames;
            }
            std::printf("  missed %s frame %d%s: diff %.1f hist %.2f; before %.1f/%.2f after %.1f/%.2f\n",
                        p.Name.c_str(), cut, dark ? " (dark)" : "", f.Diff1, f.Hist1,
                        film.Scan.Frames[size_t(cut - 1)].Diff1, film.Scan.Frames[size_t(cut - 1)].Hist1,
                        film.Scan.Frames[size_t(cut + 1)].Diff1, film.Scan.Frames[size_t(cut + 1)].Hist1);
        }
    }
    // Each fade's window reaches one frame past both ends. Every detection inside it counts as
    // in-fade, and more than one in the same fade counts that fade as cut twice.
    for (const auto& fade : p.Fades()) {
        int n = 0;
        for (qint64 t : found) n += frameOf(t) >= fade.first - 1 && frameOf(t) <= fade.second + 1;
        c.InFade += n;
        c.FadesCutTwice += n > 1;
    }
    // Matched counts detections within one frame of any cut, once per detection even when two cuts
    // are near. OnFlash counts detections on a flash frame or on the frame after it.
    for (qint64 t : found) {
        const int f = frameOf(t);
        bool matched = false;
        for (int cut : cuts) matched |= std::abs(f - cut) <= 1;
        c.Matched += matched;
        for (int flash : p.Flashes) c.OnFlash += f == flash || f == flash + 1;
    }
}

// Scans each file once, then scores every film at each sensitivity, so the scan cost is paid only
// once. The first failed scan ends the run with 1.
int Accuracy(const QStringList& args) {
    std::vector<TFilm> films;
    for (const QString& arg : args) {
        // name=file, name being a test film or random:SEED:SECONDS:FPS_N:FPS_D
        const QString name = arg.section('=', 0, 0), file = arg.section('=', 1);
        TFilm film;
        if (name.startsWith(QLatin1String("random:"))) {
            const QStringList a = name.split(':');
            film.Plan = RandomShotFilm(a[1].toUInt(), a[2].toInt(), a[3].toInt(), a[4].toInt());
        } else {
            // A name matching no test film leaves the default plan. If several films share a name,
            // the last one wins.
            for (const TShotFilmPlan& p : ShotTestFilms())
                if (QString::fromStdString(p.Name) == name) film.Plan = p;
        }
        film.File = file;
        QString error;
        if (ScanShots(file, film.Scan, {}, nullptr, &error) != srDone) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
        films.push_back(std::move(film));
    }
    size_t fades = 0, flashes = 0, darkCuts = 0;
    double seconds = 0;
    for (const TFilm& f : films) {
        fades += f.Plan.Fades().size();
        flashes += f.Plan.Flashes.size();
        seconds += f.Plan.FrameMs(f.Plan.FrameCount()) / 1000.0;
        // Starts at 1 because the first segment has no segment before it.
        for (size_t i = 1; i < f.Plan.Segments.size(); ++i)
            darkCuts += f.Plan.Segments[i].Dark && f.Plan.Segments[i - 1].Type == TShotSegment::Shot;
    }
    std::printf("films: %zu, %.0f s; fades %zu, one-frame flashes %zu, hard cuts into a dark shot %zu\n",
                films.size(), seconds, fades, flashes, darkCuts);
    std::printf("sens  cuts exact  recall  recall±1  found precision  in-fade fades>1  on-flash\n");
    for (int s = kShotSensitivityMin; s <= kShotSensitivityMax; ++s) {
        if (qEnvironmentVariableIsSet("SHOTS_VERBOSE")) std::printf("sensitivity %d\n", s);
        TCount c;
        for (const TFilm& f : films) Score(f, s, c);
        // Detections inside fades are left out of precision. With Found 50, InFade 10 and Matched
        // 36, precision is 36/40 = 90%. With no detections outside fades, 100% is printed.
        const int notFade = c.Found - c.InFade;
        std::printf("%4d %5d %5d %6.1f%% %8.1f%% %6d %8.1f%% %8d %7d %9d\n", s, c.Cuts, c.Exact, 100.0 * c.Exact / c.Cuts,
                    100.0 * c.WithinOne / c.Cuts, c.Found, notFade > 0 ? 100.0 * c.Matched / notFade : 100.0,
                    c.InFade, c.FadesCutTwice, c.OnFlash);
    }
    return 0;
}

int Speed(const QString& file) {
    TShotScan scan;
    QElapsedTimer t;
    t.start();
    const double cpu0 = CpuSeconds();
    QString error;
    if (ScanShots(file, scan, {}, nullptr, &error) != srDone) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double wall = t.nsecsElapsed() / 1e9, cpu = CpuSeconds() - cpu0;
    // The film's length is the last frame's timestamp plus one frame. For example, 59.96 s at 25
    // fps gives 60.0 s. The rate is floored at 1 before dividing.
    const double media = scan.Frames.empty() ? 0 : scan.Frames.back().PtsNs / 1e9 + 1 / std::max(1.0, scan.FrameRate);
    std::printf("%s: %zu frames, %.2f fps, %.1f s of film in %.2f s: %.1f x real time, CPU %.2f s (%.0f%% of one core)\n",
                qPrintable(file), scan.Frames.size(), scan.FrameRate, media, wall, media / wall, cpu,
                100.0 * cpu / wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Registered before either mode calls ScanShots.
    SetShotScanner(CalvettaShotScan);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("speed")) return Speed(args[1]);
    if (args.size() >= 2 && args[0] == QLatin1String("accuracy")) return Accuracy(args.mid(1));
    std::fprintf(stderr, "usage: media_shots_bench accuracy NAME=FILE... | speed FILM\n");
    return 2;
}
