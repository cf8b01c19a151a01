// Audio streams of a film with two tracks (a dub and the original), through the audio switch element and through
// playbin's own stream selection; the pipeline's element list; an element's property page.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <QDialog>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "MediaTestDoubles.h"
#include "PlayerFixture.h"
#include "media/AudioSwitchStreams.h"
#include "media/ElementProperties.h"
#include "media/FilterList.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"

namespace {

// 20 s, 320x240 picture, 440 Hz tagged ko "Dub" and 880 Hz tagged en "Original".
const QString kTwoAudio = QStringLiteral(CALVETTA_TEST_MEDIA "/two-audio.mkv");
const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");
const QString kAudio = QStringLiteral(CALVETTA_TEST_MEDIA "/a.ogg");

const QStringList kTwoAudioNames{QStringLiteral("[ko] Dub"), QStringLiteral("[en] Original")};

// 3 s of sound, two Vorbis tracks tagged like those of kTwoAudio, and a title of the file's own ("Movie"), which
// names no track. Made once per test run, in a folder of its own.
QString TitledFilm() {
    static QTemporaryDir dir;
    static const QString film = [] {
        const QString path = dir.filePath(QStringLiteral("titled.mkv"));
        if (!gst_is_initialized()) gst_init(nullptr, nullptr);
        const QByteArray launch =
            "matroskamux name=m ! filesink location=\"" + path.toUtf8() +
            "\" audiotestsrc num-buffers=300 samplesperbuffer=441 freq=440 ! audio/x-raw,rate=44100,channels=1"
            " ! audioconvert ! vorbisenc ! taginject tags=\"language-code=ko,title=Dub\" ! m."
            " audiotestsrc num-buffers=300 samplesperbuffer=441 freq=880 ! audio/x-raw,rate=44100,channels=1"
            " ! audioconvert ! vorbisenc ! taginject tags=\"language-code=en,title=Original\" ! m.";
        GstElement* pipeline = gst_parse_launch(launch.constData(), nullptr);
        if (!pipeline) return QString();
        GstElement* mux = gst_bin_get_by_name(GST_BIN(pipeline), "m");
        gst_tag_setter_add_tags(GST_TAG_SETTER(mux), GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, "Movie", nullptr);
        gst_object_unref(mux);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* msg =
            gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool made = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
        if (msg) gst_message_unref(msg);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return made ? path : QString();
    }();
    return film;
}

// Whether the audio switch element is in the pipeline: both ways must serve the menu alike.
class AudioStreamsTest : public TPlayerFixture<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override {
        Host.Settings.VelSwitchLoad = GetParam();
        StartPlayer();
    }
    void TearDown() override { StopPlayer(); }
    void Open(const QString& file) {
        Control->MovieOpen(file);
        ASSERT_TRUE(Control->IsActive());
        ASSERT_EQ(Control->Graph().AudioSwitch() != nullptr, GetParam())
            << "the switch element must be on GST_PLUGIN_PATH";
    }
    int Streams(QStringList& names) {
        int active = -1;
        const int n = Control->GetAudioStreams(names, active);
        return n < 0 ? n : active;
    }

};

}  // namespace

TEST_P(AudioStreamsTest, ListsBothTracksWithTheirTagsAndSwitchesByMenuItem) {
    Open(kTwoAudio);
    QStringList names;
    // While paused after the opening the held track's data (and its tags) may wait for the track heard; playing
    // brings them. The menu reads the list each time it opens.
    Control->ActPlay();
    EXPECT_TRUE(WaitUntil([&] { return Streams(names) == 0 && names == kTwoAudioNames; }));
    EXPECT_EQ(Streams(names), 0);
    EXPECT_EQ(names, kTwoAudioNames);

    // Menu items count from 1: item 2 is the second track, items 0 and 3 are none.
    for (int item : {0, 3, -1}) EXPECT_FALSE(Control->SetAudioStream(item)) << item;
    EXPECT_EQ(Streams(names), 0);
    ASSERT_TRUE(Control->SetAudioStream(2));
    ASSERT_TRUE(WaitUntil([&] { return Streams(names) == 1; }));
    ASSERT_TRUE(Control->SetAudioStream(1));
    EXPECT_TRUE(WaitUntil([&] { return Streams(names) == 0; }));
}

// The file's own title is no track's name: each item keeps its track's language and title, also once the other
// track is heard; the item's number is the only number in its caption.
TEST_P(AudioStreamsTest, EachTrackIsNamedByItsOwnTagsNotByTheFilesTitle) {
    const QString film = TitledFilm();
    ASSERT_FALSE(film.isEmpty());
    Open(film);
    Control->ActPlay();
    QStringList names;
    EXPECT_TRUE(WaitUntil([&] { return Streams(names) == 0 && names == kTwoAudioNames; }));
    EXPECT_EQ(names, kTwoAudioNames);
    ASSERT_TRUE(Control->SetAudioStream(2));
    EXPECT_TRUE(WaitUntil([&] { return Streams(names) == 1; }));
    EXPECT_EQ(names, kTwoAudioNames);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(AudioMenuCaption(0, names[0]), QStringLiteral("1: [ko] Dub"));
    EXPECT_EQ(AudioMenuCaption(1, names[1]), QStringLiteral("2: [en] Original"));
}

TEST_P(AudioStreamsTest, SwitchKeepsThePositionAndWhetherItPlays) {
    Open(kTwoAudio);
    // Paused at 7 s: still paused at about 7 s after the switch.
    Control->SetCurrPosExact(7000);
    ASSERT_TRUE(WaitUntil([&] { return qAbs(Control->GetMovieCurrSync(0) - 7000) < 50; }));
    ASSERT_TRUE(Control->SetAudioStream(2));
    ASSERT_TRUE(WaitUntil([&] { return Control->Graph().State() == TMediaState::msPaused; }));
    QTest::qWait(200);
    EXPECT_NEAR(Control->GetMovieCurrSync(0), 7000, 500);
    EXPECT_EQ(Control->Graph().State(), TMediaState::msPaused);

    // Playing: goes on playing from where it was, not from the start.
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > 7300; }));
    const int before = Control->GetMovieCurrSync(0);
    ASSERT_TRUE(Control->SetAudioStream(1));
    ASSERT_TRUE(WaitUntil([&] { return Control->Graph().State() == TMediaState::msPlaying; }));
    EXPECT_GE(Control->GetMovieCurrSync(0), before - 500);
    const int after = Control->GetMovieCurrSync(0);
    EXPECT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > after + 200; })) << "playback stalled";
}

// Jumps right after a switch, forward and back, while playing: playback goes on from the new place.
TEST_P(AudioStreamsTest, JumpsRightAfterASwitchKeepPlaying) {
    Open(kTwoAudio);
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > 1000; }));
    for (int item : {2, 1, 2}) {
        ASSERT_TRUE(Control->SetAudioStream(item));
        Control->ActMoveFront();
        const int landed = Control->GetMovieCurrSync(0);
        EXPECT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > landed + 300; }))
            << "playback stalled after switching to item " << item;
        ASSERT_TRUE(Control->SetAudioStream(item == 2 ? 1 : 2));
        const int from = Control->GetMovieCurrSync(0);
        Control->ActMoveBack();
        ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) < from - 500; })) << "no jump back";
        const int back = Control->GetMovieCurrSync(0);
        EXPECT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > back + 300; }))
            << "playback stalled after a jump back";
    }
}

TEST_P(AudioStreamsTest, NothingToChooseWithOneTrackOrWithoutMedia) {
    QStringList names{QStringLiteral("stale")};
    EXPECT_EQ(Streams(names), -1);  // no media
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(Control->SetAudioStream(1));
    Open(kVideo);
    EXPECT_EQ(Streams(names), -1);
    EXPECT_TRUE(names.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SwitchOrPlaybin, AudioStreamsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Switch" : "Playbin"; });

TEST(AudioStreamName, NamesTheTrackByTheTagsThatAreKnown) {
    const struct {
        const char *Language, *Title, *Expected;
    } cases[] = {
        {"", "", "Audio"},
        {"ko", "", "[ko]"},
        {"", "Commentary", "Commentary"},
        {" en ", " Original ", "[en] Original"},
        {"  ", "", "Audio"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioStreamName(QString::fromUtf8(c.Language), QString::fromUtf8(c.Title)),
                  QString::fromUtf8(c.Expected))
            << c.Language << "/" << c.Title;
}

TEST(FilterList, ListsThePipelineWithThePictureSizeAndTheSoundOutput) {
    TTestHost host;
    TTestLog log;
    TTestCaptions captions;
    TMediaPanel panel;
    TPlayerControl control(&host, &log, &captions, &panel);
    control.Init();
    control.MovieOpen(kVideo);
    ASSERT_TRUE(control.IsActive());

    TFilterList list;
    QStringList logged;
    list.Reconstruct(control.Graph().Pipeline(), [&](const QString& l) { logged << l; });
    ASSERT_TRUE(list.Checked());
    ASSERT_GT(list.Count(), 3);
    EXPECT_EQ(list.Entry(0).Name, QStringLiteral("player"));
    EXPECT_EQ(list.Entry(0).Factory, QStringLiteral("playbin"));
    EXPECT_TRUE(list.ExistsVideo());
    EXPECT_EQ(list.VideoSize(), QSize(320, 240));
    EXPECT_TRUE(list.HaveAudioRenderer());
    EXPECT_EQ(logged.size(), list.Count());
    EXPECT_EQ(logged.first(), QStringLiteral("ConnectedFilter: player"));
    for (const QString& name : list.Names()) EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
    EXPECT_TRUE(list.Names().contains(QStringLiteral("frames")));  // the program's own picture sink

    // Built once per open: a second pass over the same pipeline changes nothing.
    const QStringList names = list.Names();
    logged.clear();
    list.Reconstruct(control.Graph().Pipeline(), [&](const QString& l) { logged << l; });
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(list.Names(), names);

    // Sound only: no picture.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Checked());
    control.MovieOpen(kAudio);
    list.Reconstruct(control.Graph().Pipeline());
    EXPECT_FALSE(list.ExistsVideo());
    EXPECT_TRUE(list.VideoSize().isEmpty());
    EXPECT_TRUE(list.HaveAudioRenderer());
    control.ActMovieClose();
    // The list keeps its own references: it stays readable after the pipeline is gone.
    EXPECT_GT(list.Count(), 0);
    EXPECT_FALSE(ElementPropertyRows(list.Entry(0).Element).isEmpty());
}

TEST(FilterList, DisplayNameAndRefusals) {
    const struct {
        const char *Name, *LongName, *Expected;
    } names[] = {
        {"typefind", "TypeFind", "typefind"},
        {"/films/이동.mkv", "File Source", "이동.mkv"},
        {"", "Vel AudioSwitch", "Vel AudioSwitch"},
    };
    for (const auto& c : names)
        EXPECT_EQ(FilterDisplayName(QString::fromUtf8(c.Name), QString::fromUtf8(c.LongName)),
                  QString::fromUtf8(c.Expected));

    const struct {
        const char *Factory, *LongName;
        bool DivXLoad, Refused;
    } refusals[] = {
        {"divxg400force", "DivXG400Force Filter", false, true},
        {"vobsub", "DirectVobSub (auto-loading version)", true, true},
        {"vobsub", "DirectVobSub (auto-loading version)", false, false},
        {"directvobsub", "directvobsub", true, false},  // case-sensitive
        {"vorbisdec", "Vorbis audio decoder", true, false},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(RefusedElement(QString::fromUtf8(c.Factory), QString::fromUtf8(c.LongName), c.DivXLoad), c.Refused)
            << c.LongName;
}

TEST(ElementProperties, RowsOfTheElementsOwnPropertiesAndNoPageWithoutThem) {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GstElement* tone = gst_element_factory_make("audiotestsrc", "tone");
    ASSERT_TRUE(tone);
    gst_object_ref_sink(tone);
    g_object_set(tone, "freq", 880.0, nullptr);
    const auto rows = ElementPropertyRows(tone);
    QStringList keys;
    for (const auto& r : rows) keys << r.first;
    EXPECT_FALSE(keys.contains(QStringLiteral("name")));
    EXPECT_FALSE(keys.contains(QStringLiteral("parent")));
    const int freq = keys.indexOf(QStringLiteral("freq"));
    ASSERT_GE(freq, 0);
    EXPECT_EQ(rows[freq].second.toDouble(), 880.0);

    QDialog* page = CreateElementPropertyPage(tone, QStringLiteral("tone"), nullptr);
    ASSERT_TRUE(page);
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("Properties"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), rows.size());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    delete page;
    gst_object_unref(tone);

    // An entry the pipeline never made has nothing to show.
    EXPECT_TRUE(ElementPropertyRows(nullptr).isEmpty());
    EXPECT_EQ(CreateElementPropertyPage(nullptr, QStringLiteral("x"), nullptr), nullptr);
}
