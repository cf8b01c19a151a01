// Timing to the picture: frames of 25 and 23.976 fps, snapping to shot changes, reading length and the rules of the
// timing check at their boundaries.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "document/TimingRules.h"

namespace {

constexpr double kNtscFilm = 24000.0 / 1001.0;

const QString kHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR;}\r\n.ENCC {Name:English; lang:en-US;}\r\n.XXCC {Name:Other;}\r\n-->\r\n"
    "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");

// One caption per pair: "ms|text" lines, text "&nbsp;" for a clear; every line of class cls.
QString Body(std::initializer_list<std::pair<int, const char*>> syncs, const char* cls = "KRCC") {
    QString s = kHead;
    for (const auto& [ms, text] : syncs)
        s += QStringLiteral("<SYNC Start=%1><P Class=%2>%3\r\n").arg(ms).arg(QLatin1String(cls), QString::fromUtf8(text));
    return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

QVector<TTimingFinding> Check(const QString& text, double fps, const TShotList& shots = {},
                              const TTimingLimits& limits = {}) {
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    doc.Renumber();
    return CheckTimingRules(doc, shots, fps, limits);
}

QString Describe(const QVector<TTimingFinding>& f, double fps) {
    QStringList out;
    for (const TTimingFinding& x : f) out << TimingFindingFields(x, fps);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

TEST(TimingFrames, SyncsAndFramesMapBothWaysAtFilmAndPalRates) {
    EXPECT_DOUBLE_EQ(TimingFrameRate(23.976), kNtscFilm);
    EXPECT_DOUBLE_EQ(TimingFrameRate(29.97), 30000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(TimingFrameRate(25), 25.0);
    EXPECT_DOUBLE_EQ(TimingFrameRate(0), kFallbackFrameRate);
    EXPECT_DOUBLE_EQ(TimingFrameRate(-3), kFallbackFrameRate);
    for (const double fps : {25.0, kNtscFilm, 30000.0 / 1001.0}) {
        SCOPED_TRACE(fps);
        // An hour of frames: each frame's sync lands on that frame, never one early or late.
        for (qint64 k = 0; k < 90000; ++k) {
            const qint64 ms = SyncOfFrame(k, fps);
            ASSERT_EQ(FrameOfSync(ms, fps), k) << k;
            ASSERT_EQ(FrameOfSync(ms + 1, fps), k + 1) << k;  // the frame's own start, not a ms before the next
            ASSERT_EQ(FrameOfCut(ms, fps), k) << k;
        }
    }
    // At 23.976 a frame is 41.708 ms: frame 24 starts at 1001 ms exactly, frame 1 at 41.7 (a sync of 41 shows on it).
    EXPECT_EQ(SyncOfFrame(1, kNtscFilm), 41);
    EXPECT_EQ(SyncOfFrame(24, kNtscFilm), 1001);
    EXPECT_EQ(SyncOfFrame(240, kNtscFilm), 10010);
    EXPECT_EQ(FrameOfSync(42, kNtscFilm), 2);
    EXPECT_EQ(FrameOfCut(42, kNtscFilm), 1);  // a cut time rounded up still names its frame
}

TEST(ShotSnap, StartsGoOntoTheCutEndsToTheirFramesBeforeIt) {
    struct Case {
        const char* Name;
        double Fps;
        qint64 CutMs;
        qint64 T;
        bool Clear;
        qint64 Want;  // -1: stays
    };
    // 25 fps: frame 40 ms, the cut at 10000 = frame 250. 23.976: the cut at frame 240 = 10010 ms.
    const Case cases[] = {
        {"start 5 frames before", 25, 10000, 9800, false, 10000},
        {"start 5 frames after", 25, 10000, 10200, false, 10000},
        {"start 12 frames before (zone edge)", 25, 10000, 9520, false, 10000},
        {"start 13 frames before", 25, 10000, 9480, false, -1},
        {"start 12 frames after (zone edge)", 25, 10000, 10480, false, 10000},
        {"start 13 frames after", 25, 10000, 10520, false, -1},
        {"start within the cut's frame", 25, 10000, 9990, false, 10000},
        {"end on the cut", 25, 10000, 10000, true, 9920},
        {"end 5 frames before", 25, 10000, 9800, true, 9920},
        {"end 3 frames after", 25, 10000, 10120, true, 9920},
        {"end 12 frames before (zone edge)", 25, 10000, 9520, true, 9920},
        {"end 13 frames before", 25, 10000, 9480, true, -1},
        {"end on its rule", 25, 10000, 9920, true, -1},
        {"23.976 start 5 frames before", kNtscFilm, 10010, 9801, false, 10010},
        {"23.976 start 12 frames before (zone edge)", kNtscFilm, 10010, 9509, false, 10010},
        {"23.976 start 13 frames before", kNtscFilm, 10010, 9467, false, -1},
        {"23.976 end 5 frames after", kNtscFilm, 10010, 10219, true, 9926},
        {"23.976 end 12 frames after (zone edge)", kNtscFilm, 10010, 10510, true, 9926},
        {"23.976 end 13 frames after", kNtscFilm, 10010, 10552, true, -1},
        // The cut as the detector may have rounded the frame's time: 10009.99 ms written 10010 or 10009.
        {"23.976 cut time rounded down", kNtscFilm, 10009, 9801, false, 10010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShotList shots;
        shots.CutsMs = {2000, c.CutMs, 30000};
        shots.FrameRate = c.Fps;
        const TShotSnap s = SnapToShot(shots, c.T, c.Clear, 0, 12, 2);
        EXPECT_EQ(s.Ms, c.Want < 0 ? c.T : c.Want);
        EXPECT_EQ(s.Snapped, c.Want >= 0);
        if (s.Snapped) {
            EXPECT_EQ(s.CutMs, c.CutMs);
            EXPECT_EQ(s.Frames, FrameOfSync(s.Ms, c.Fps) - FrameOfSync(c.T, c.Fps));
        }
    }
    // Two cuts in reach: the nearer one wins. No cuts, or a zone of -1: nothing moves.
    TShotList two;
    two.CutsMs = {1000, 1200};
    two.FrameRate = 25;
    EXPECT_EQ(SnapToShot(two, 1120, false, 0, 12, 2).Ms, 1200);
    EXPECT_EQ(SnapToShot(two, 1080, false, 0, 12, 2).Ms, 1000);
    EXPECT_FALSE(SnapToShot(TShotList{}, 1080, false, 25, 12, 2).Snapped);
    EXPECT_FALSE(SnapToShot(two, 1080, false, 25, -1, 2).Snapped);
    // An end near the film's first frames does not go before 0.
    TShotList early;
    early.CutsMs = {40};
    EXPECT_EQ(SnapToShot(early, 80, true, 25, 12, 2).Ms, 0);
}

TEST(ReadingLength, HangulSyllablesAndEveryOtherLetterCountOne) {
    struct Case {
        const char* Text;
        int Want;
    };
    const Case cases[] = {
        {"안녕하세요", 5},
        {"Hello, world!", 12},  // spaces are not read
        {"1,000원이요?", 9},
        {"<font color=\"yellow\">가나</font><br>다", 3},
        {"가<BR/>나<br class=x>다", 3},
        {"가\r\n나\n다", 3},
        {"A&nbsp;B", 2},
        {"&nbsp;", 0},
        {"&lt;3 &amp; &#44608;&#xAE40;", 5},
        {"ㅋㅋㅋ", 3},                 // compatibility jamo, one each
        {"\u1100\u1161\u11A8\u1102\u1161", 2},  // conjoining jamo: 각 and 나
        {"e\u0301te\u0301", 3},        // a combining accent adds nothing
        {"😀!", 2},                    // one character outside the basic plane
        {"<i>  </i>", 0},
        {"a < b", 1},                  // an unclosed tag shows nothing after it
        {"&unknown; x", 10},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadingLength(QString::fromUtf8(c.Text)), c.Want) << c.Text;
    EXPECT_EQ(ReadingText(QStringLiteral("<b>가나</b><br>다&nbsp;&nbsp;라\r\n마")), QStringLiteral("가나 다 라 마"));
}

TEST(TimingRules, EachRuleAtItsBoundaries) {
    struct Case {
        const char* Name;
        QString Text;
        double Fps;
        QVector<qint64> Cuts;
        QString Want;  // the findings' fields, one per line
    };
    // 25 fps unless named: a frame is 40 ms; MIN 800 ms = 20 frames, MAX 8000 ms = 200 frames.
    const Case cases[] = {
        {"shown exactly the minimum", Body({{1000, "가"}, {1800, "&nbsp;"}}), 25, {}, ""},
        {"one frame below the minimum", Body({{1000, "가"}, {1760, "&nbsp;"}}), 25, {},
         "13\tKRCC\tSHORT\t1000\t1760\t19\t760\t\t가"},
        // At 23.976 800 ms is 19.18 frames: 19 frames (792 ms) are too short, 20 (834 ms) are not.
        {"23.976: 19 frames", Body({{1001, "가"}, {1793, "&nbsp;"}}), 23.976, {},
         "13\tKRCC\tSHORT\t1001\t1793\t19\t792\t\t가"},
        {"23.976: 20 frames", Body({{1001, "가"}, {1835, "&nbsp;"}}), 23.976, {}, ""},
        {"a sync out of order", Body({{3000, "가"}, {2000, "나"}, {2800, "&nbsp;"}}), 25, {},
         "13\tKRCC\tSHORT\t3000\t2000\t-25\t-1000\t\t가"},
        {"shown exactly the maximum", Body({{1000, "가"}, {9000, "&nbsp;"}}), 25, {}, ""},
        {"one frame over the maximum", Body({{1000, "가"}, {9040, "&nbsp;"}}), 25, {},
         "13\tKRCC\tLONG\t1000\t9040\t201\t8040\t\t가"},
        {"gap of the minimum", Body({{1000, "가"}, {2000, "&nbsp;"}, {2080, "나"}, {3000, "&nbsp;"}}), 25, {}, ""},
        {"gap of one frame", Body({{1000, "가"}, {2000, "&nbsp;"}, {2040, "나"}, {3000, "&nbsp;"}}), 25, {},
         "13\tKRCC\tGAP\t1000\t2000\t1\t40\t1960\t가"},
        {"gap of one frame before a clear both classes share",
         kHead + QStringLiteral("<SYNC Start=1000><P Class=KRCC>가\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
                                "<P Class=ENCC>&nbsp;\r\n<SYNC Start=2040><P Class=KRCC>나\r\n</BODY>\r\n</SAMI>\r\n"),
         25, {}, "13\tKRCC\tGAP\t1000\t2000\t1\t40\t\t가"},
        {"gap closed by a clear at the next start", Body({{1000, "가"}, {2000, "&nbsp;"}, {2000, "나"}, {3000, "&nbsp;"}}),
         25, {}, ""},
        {"chained captions have no gap", Body({{1000, "가"}, {2000, "나"}, {3000, "&nbsp;"}}), 25, {}, ""},
        // The cut at 5000 = frame 125: the zone is frames 113..125, the rule frame 123 (4920).
        {"end on its rule", Body({{1000, "가"}, {4920, "&nbsp;"}}), 25, {5000}, ""},
        {"end a frame after the rule", Body({{1000, "가"}, {4960, "&nbsp;"}}), 25, {5000},
         "13\tKRCC\tSHOTEND\t1000\t4960\t1\t40\t4920\t가"},
        {"end on the cut", Body({{1000, "가"}, {5000, "&nbsp;"}}), 25, {5000},
         "13\tKRCC\tSHOTEND\t1000\t5000\t0\t0\t4920\t가"},
        {"end at the zone's start", Body({{1000, "가"}, {4520, "&nbsp;"}}), 25, {5000},
         "13\tKRCC\tSHOTEND\t1000\t4520\t12\t480\t4920\t가"},
        {"end before the zone", Body({{1000, "가"}, {4480, "&nbsp;"}}), 25, {5000}, ""},
        {"end after the cut", Body({{1000, "가"}, {5040, "&nbsp;"}}), 25, {5000}, ""},
        {"end whose fix would leave no gap", Body({{1000, "가"}, {4600, "&nbsp;"}, {4900, "나"}, {6000, "&nbsp;"}}), 25,
         {5000}, "13\tKRCC\tSHOTEND\t1000\t4600\t10\t400\t\t가"},
        {"23.976: end a frame after the rule", Body({{5005, "가"}, {9968, "&nbsp;"}}), 23.976, {10010},
         "13\tKRCC\tSHOTEND\t5005\t9968\t1\t42\t9926\t가"},
        // Korean 12 syllables a second, other languages 17 characters: 25 frames are one second.
        {"Korean at the limit", Body({{1000, "가나다라마바 사아자차카타"}, {2000, "&nbsp;"}}), 25, {}, ""},
        {"Korean over the limit", Body({{1000, "가나다라마바 사아자차카타파"}, {2000, "&nbsp;"}}), 25, {},
         "13\tKRCC\tSPEED\t1000\t2000\t25\t1000\t\t가나다라마바 사아자차카타파"},
        {"English at the limit", Body({{1000, "abcdefgh ijklmnopq"}, {2000, "&nbsp;"}}, "ENCC"), 25, {}, ""},
        {"English over the limit", Body({{1000, "abcdefgh ijklmnopqr"}, {2000, "&nbsp;"}}, "ENCC"), 25, {},
         "13\tENCC\tSPEED\t1000\t2000\t25\t1000\t\tabcdefgh ijklmnopqr"},
        {"a class without language read by its letters", Body({{1000, "가나다라마바사아자차카타파"}, {2000, "&nbsp;"}}, "XXCC"),
         25, {}, "13\tXXCC\tSPEED\t1000\t2000\t25\t1000\t\t가나다라마바사아자차카타파"},
        {"the last caption has no end", Body({{1000, "가나다라마바사아자차카타파하"}}), 25, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShotList shots;
        shots.CutsMs = c.Cuts;
        const QVector<TTimingFinding> f = Check(c.Text, c.Fps, shots);
        EXPECT_EQ(Describe(f, c.Fps), c.Want);
    }
}

TEST(TimingRules, ClassesAreCheckedApartAndTheReportLeadsToTheirLines) {
    QString text = kHead;
    text += QStringLiteral(
        "<SYNC Start=1000><P Class=KRCC>가\r\n<P Class=ENCC>a\r\n"
        "<SYNC Start=1500><P Class=ENCC>&nbsp;\r\n"
        "<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n"
        "<SYNC Start=3040><P Class=KRCC>나\r\n<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n</BODY>\r\n</SAMI>\r\n");
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    doc.Renumber();
    const QVector<TTimingFinding> f = CheckTimingRules(doc, {}, 25, {});
    // English: shown 500 ms; Korean: the clear at 3000 leaves one frame before 3040.
    ASSERT_EQ(f.size(), 2) << Describe(f, 25).toStdString();
    EXPECT_EQ(f[0].Lang, QStringLiteral("KRCC"));
    EXPECT_EQ(f[0].Rule, TTimingRule::Gap);
    EXPECT_EQ(f[1].Lang, QStringLiteral("ENCC"));
    EXPECT_EQ(f[1].Rule, TTimingRule::Short);
    EXPECT_EQ(doc.BODY[f[1].EndNode]->iSync, 1500);

    const QStringList r = TimingReport(f, doc, 25, 0, {});
    EXPECT_TRUE(r.first().startsWith(QStringLiteral("7. 타이밍 규칙 검사 (25.000 fps")));
    QStringList lines, counts;
    for (const QString& l : r) {
        if (l.startsWith(QStringLiteral("   (LINE:"))) lines << l.mid(9, 5);
        if (l.startsWith(QStringLiteral("   --> "))) counts << l;
    }
    EXPECT_EQ(lines, (QStringList{"00013", "00014"}));
    EXPECT_EQ(counts.size(), 3);  // KRCC, ENCC and XXCC
    EXPECT_TRUE(r.join(u'\n').contains(QStringLiteral("간격 40 ms (1 프레임) < 2 프레임 [고침: 끝 3000 -> 2960]")))
        << r.join(u'\n').toStdString();
}
