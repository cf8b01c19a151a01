// A file whose sound has no decoder on this system: the question, its three answers and FORCE_LOADING.
// Each test runs in a process of its own (see CMakeLists.txt): it takes decoders out of the registry.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "MediaTestDoubles.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"

namespace {

const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");

// Removes every decoder that accepts the caps, so that stream of the test file cannot be played.
void RemoveDecoders(const char* caps) {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GstCaps* vorbis = gst_caps_from_string(caps);
    GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    for (GList* l = decoders; l; l = l->next) {
        auto* factory = GST_ELEMENT_FACTORY(l->data);
        if (gst_element_factory_can_sink_any_caps(factory, vorbis))
            gst_registry_remove_feature(gst_registry_get(), GST_PLUGIN_FEATURE(factory));
    }
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(vorbis);
}

}  // namespace

TEST(PartialRender, AsksUnlessForcedAndRemembersYes) {
    RemoveDecoders("audio/x-vorbis");
    TTestHost host;
    TTestLog log;
    TTestCaptions captions;
    TTestMessageUI messages;
    SetMessageUI(&messages);
    TMediaPanel panel;
    TPlayerControl control(&host, &log, &captions, &panel);
    control.Init();

    struct TCase {
        int Answer;
        bool Opens;
        bool Asked;
        int ForceStored;
        const char* LogPart;
    };
    const TCase cases[] = {
        {idCancel, false, true, 0, nullptr},
        {idNo, true, true, 0, "RenderFile: [강제 열기] (0x40242) "},
        {idYes, true, true, 1, "RenderFile: [확인 절차 삭제] (0x40242) "},
        {idCancel, true, false, 1, nullptr},  // FORCE_LOADING is on now: no question at all
    };
    for (const TCase& c : cases) {
        messages.Answer = c.Answer;
        messages.Texts.clear();
        control.MovieOpen(kVideo);
        EXPECT_EQ(control.IsActive(), c.Opens) << c.Answer;
        EXPECT_EQ(messages.Texts.size(), c.Asked ? 1 : 0) << c.Answer;
        if (c.Asked && !messages.Texts.isEmpty()) {
            EXPECT_TRUE(messages.Texts[0].startsWith(QStringLiteral("(0x40242) ")));
            EXPECT_TRUE(messages.Texts[0].endsWith(QStringLiteral(
                "\r\n이후 해당 경우에 확인 절차 없이 로딩할까요?\r\n([예] 확인 절차 삭제, [아니오] 다음에 "
                "재확인, [취소] 로딩 취소)")));
        }
        EXPECT_EQ(host.ForceStored, c.ForceStored);
        if (c.LogPart) EXPECT_TRUE(log.Has(QString::fromUtf8(c.LogPart))) << c.LogPart;
        if (c.Opens) {
            EXPECT_TRUE(control.Graph().HasVideo());
            EXPECT_EQ(panel.LblPlayStatus->text(), QStringLiteral("일시정지"));
        } else {
            EXPECT_EQ(panel.LblPlayStatus->text(), QStringLiteral("없음"));
        }
    }
    control.ActMovieClose();
    SetMessageUI(nullptr);
}

TEST(PartialRender, PictureWithoutDecoderPlaysAsSoundOnly) {
    RemoveDecoders("video/x-vp8");
    TTestHost host;
    host.Settings.ForceLoading = true;
    TTestLog log;
    TTestCaptions captions;
    TTestMessageUI messages;
    SetMessageUI(&messages);
    TMediaPanel panel;
    panel.resize(400, 400);
    panel.show();
    TPlayerControl control(&host, &log, &captions, &panel);
    control.Init();
    control.MovieOpen(kVideo);
    EXPECT_TRUE(control.IsActive());
    EXPECT_TRUE(messages.Texts.isEmpty());
    EXPECT_FALSE(control.Caption().UseVideoWindow());  // the captions go to the strip
    EXPECT_TRUE(panel.AlterCaptionWindow->isVisible());
    control.ActMovieClose();
    SetMessageUI(nullptr);
}
