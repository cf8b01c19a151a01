// Media descriptions and the report window: the layout and the library calls against a stand-in library, the
// real library on media generated at build time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "document/Errors.h"
#include "editor/SciEdit.h"
#include "media/MediaDetail.h"
#include "media/fMediaInfo.h"

namespace {

// Folder of media generated at build time, given by a build macro.
const QString kMedia = QStringLiteral(CALVETTA_TEST_MEDIA);

// The stand-in library: its control functions, reached through the same loaded copy the program uses.
struct Fake {
    void* lib = nullptr;
    void (*SetCounts)(const char*, const char*, const char*) = nullptr;
    const char* (*Journal)() = nullptr;
    void (*Reset)() = nullptr;
};

class MediaDetailFake : public ::testing::Test {
protected:
    Fake fake;
    QTemporaryDir dir;
    QString file;

    void SetUp() override {
        // The name must be set before loading, or LoadMediaInfoLibrary would load the default
        // library.
        SetMediaInfoLibraryName(QStringLiteral(FAKE_MEDIAINFO_LIB));
        ASSERT_TRUE(LoadMediaInfoLibrary());
        // RTLD_NOLOAD returns null instead of loading, so the assert also proves that
        // LoadMediaInfoLibrary loaded this very file. The controls then act on the state the
        // program's calls go through.
        fake.lib = dlopen(FAKE_MEDIAINFO_LIB, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(fake.lib, nullptr);
        fake.SetCounts = reinterpret_cast<decltype(fake.SetCounts)>(dlsym(fake.lib, "Fake_SetCounts"));
        fake.Journal = reinterpret_cast<decltype(fake.Journal)>(dlsym(fake.lib, "Fake_Journal"));
        fake.Reset = reinterpret_cast<decltype(fake.Reset)>(dlsym(fake.lib, "Fake_Reset"));
        // After Reset the journal is empty, as the missing-file check below relies on.
        fake.Reset();
        // 1536 bytes under a Korean name.
        file = dir.filePath(QStringLiteral("자막 영상.avi"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1536 bytes, shown in the report as 1.5KB.
        f.write(QByteArray(1536, 'x'));
    }
    // dlclose balances the extra reference taken by the NOLOAD dlopen. The default name is
    // restored so later tests load the real library.
    void TearDown() override {
        if (fake.lib) dlclose(fake.lib);
        SetMediaInfoLibraryName(QStringLiteral("libmediainfo.so.0"));
    }
    QString Journal() const { return QString::fromUtf8(fake.Journal()); }
};

TEST_F(MediaDetailFake, DescriptionLayout) {
    struct Case {
        const char *video, *audio, *text;
        QString expected;
    };
    // In the description, the video line has no space after the comma between profile and codec;
    // the audio line has one.
    const QString v1 =
        " Video(1) Format@1.0 (Format_Profile@1.0,CodecID@1.0), Duration/String3@1.0, Width@1.0xHeight@1.0 "
        "(Resolution/String@1.0), FrameRate/String@1.0";
    const QString a1 =
        " Audio(1) Format@2.0 (Format_Profile@2.0, CodecID@2.0), Duration/String3@2.0, SamplingRate/String@2.0 "
        "(Channel(s)@2.0ch, Resolution/String@2.0)";
    // The second audio stream uses the same fields with index 1.
    const QString a2 = QString(a1).replace("Audio(1)", "Audio(2)").replace("@2.0", "@2.1");
    const QString t1 = " Text(1) Format@3.0";
    // Counts 1/2/1 give the video line, CRLF, both audio lines run together, CRLF and the text
    // line. An empty text count adds no CRLF or text part. An empty video count still puts CRLF
    // before the audio. Counts 0 and empty give only the heading.
    for (const Case& c : {Case{"1", "2", "1", "Media Information:" + v1 + "\r\n" + a1 + a2 + "\r\n" + t1},
                          Case{"1", "1", "", "Media Information:" + v1 + "\r\n" + a1},
                          Case{"", "1", "0", "Media Information:\r\n" + a1}, Case{"0", "", "", "Media Information:"}}) {
        fake.SetCounts(c.video, c.audio, c.text);
        EXPECT_EQ(MediaDescription(file), c.expected) << c.video << c.audio << c.text;
    }
}

// One stream of each kind gives a 22-line report.
TEST_F(MediaDetailFake, ReportLayout) {
    fake.SetCounts("1", "1", "1");
    QStringList lines;
    ASSERT_TRUE(FillMediaInfoReport(file, lines));
    ASSERT_EQ(lines.size(), 22);
    EXPECT_TRUE(lines[4].startsWith("파일날짜: ") && lines[4].size() > 8) << lines[4].toStdString();
    lines[4] = "date";
    const QStringList expected{"FakeInfo - v1",
                               "",
                               "파 일 명: 자막 영상.avi",
                               "파일크기: 1.5KB (1536 Bytes)",
                               "date",
                               "",
                               "<비디오 정보> (개수: 1)",
                               "",
                               "형식/코덱: Format@1.0 (Format_Profile@1.0, CodecID@1.0)",
                               "길     이: Duration/String3@1.0",
                               "크기/색상: Width@1.0xHeight@1.0 (Resolution/String@1.0)",
                               "Framerate: FrameRate/String@1.0",
                               "",
                               "<오디오 정보> (개수: 1)",
                               "",
                               "형식/코덱: Format@2.0 (Format_Profile@2.0, CodecID@2.0)",
                               "길     이: Duration/String3@2.0",
                               "Hertz/C/B: SamplingRate/String@2.0 (Channel(s)@2.0ch, Resolution/String@2.0)",
                               "",
                               "<텍스트 정보> (개수: 1)",
                               "",
                               "형식: Format@3.0"};
    EXPECT_EQ(lines, expected);

    // An empty count is shown as 0 and gives no block.
    fake.SetCounts("", "", "");
    // The same list is filled again. Its first six lines are the header and file lines, already
    // checked above.
    ASSERT_TRUE(FillMediaInfoReport(file, lines));
    EXPECT_EQ(lines.mid(6),
              (QStringList{"<비디오 정보> (개수: 0)", "", "<오디오 정보> (개수: 0)", "", "<텍스트 정보> (개수: 0)"}));
}

// The character set is set before the file is opened, the name goes in as UTF-8, and the file is closed and the
// handle deleted after each text, also when a count is no number.
TEST_F(MediaDetailFake, LibraryCallsAroundEachText) {
    // One video stream and nothing else, so the library is asked for one text.
    fake.SetCounts("1", "0", "0");
    // The journal must begin with a new handle, the character set option and the open with the
    // plain file path.
    const QString opened = "New;Option(CharSet=UTF-8);Open(" + file + ");";
    MediaDescription(file);
    EXPECT_EQ(Journal(), opened + "Close;Delete;");

    fake.Reset();
    // An audio count of "x" cannot be converted, so both calls throw EConvertError. Each must
    // still close and delete its handle.
    fake.SetCounts("1", "x", "0");
    QStringList lines;
    EXPECT_THROW(FillMediaInfoReport(file, lines), EConvertError);
    EXPECT_THROW(MediaDescription(file), EConvertError);
    EXPECT_TRUE(Journal().startsWith(opened)) << Journal().toStdString();
    EXPECT_TRUE(Journal().endsWith("Close;Delete;")) << Journal().toStdString();
    // Each handle made across the two failing calls is deleted.
    EXPECT_EQ(Journal().count("New;"), Journal().count("Delete;"));

    // A missing file asks the library nothing.
    fake.Reset();
    // A missing file gives "FILE NOT FOUND", and the empty journal shows the library was not
    // touched.
    EXPECT_EQ(MediaDescription(dir.filePath("gone.avi")), "FILE NOT FOUND");
    ASSERT_FALSE(FillMediaInfoReport(dir.filePath("gone.avi"), lines));
    EXPECT_EQ(lines, QStringList{"FILE NOT FOUND"});
    EXPECT_EQ(Journal(), "");
}

// A library lacking functions and a name that does not exist both fail to load. Every later call
// then gives "MediaInfo LOAD FAILED", and the report list is replaced, not appended to.
TEST(MediaDetailLoad, AMissingOrPartialLibraryIsNotLoaded) {
    for (const char* name : {FAKE_MEDIAINFO_PARTIAL_LIB, "libnothing-such.so.0"}) {
        SetMediaInfoLibraryName(QString::fromUtf8(name));
        EXPECT_FALSE(LoadMediaInfoLibrary()) << name;
        EXPECT_EQ(MediaDescription(kMedia + "/a.ogg"), "MediaInfo LOAD FAILED") << name;
        QStringList lines{"old"};
        EXPECT_FALSE(FillMediaInfoReport(kMedia + "/a.ogg", lines));
        EXPECT_EQ(lines, QStringList{"MediaInfo LOAD FAILED"});
    }
    SetMediaInfoLibraryName(QStringLiteral("libmediainfo.so.0"));
}

// The real library on the generated media; the texts are those the mediainfo tool prints for the same fields.
TEST(MediaDetailReal, DescribesGeneratedMedia) {
    ASSERT_TRUE(LoadMediaInfoLibrary());
    QTemporaryDir dir;
    // The same sound under a Korean name must give the same description.
    const QString korean = dir.filePath("한글 이름.ogg");
    ASSERT_TRUE(QFile::copy(kMedia + "/a.ogg", korean));
    struct Case {
        QString file, expected;
    };
    // Fields the real library leaves empty show as empty parentheses.
    const QString sound = "Media Information:\r\n Audio(1) Vorbis (, ), 00:00:03.000, 44.1 kHz (1ch, )";
    for (const Case& c : {Case{kMedia + "/t.webm",
                               "Media Information: Video(1) VP8 (,V_VP8), 00:00:20.000, 320x240 (), 25.000 FPS\r\n"
                               " Audio(1) Vorbis (, A_VORBIS), 00:00:20.000, 44.1 kHz (1ch, )"},
                          Case{kMedia + "/a.ogg", sound}, Case{korean, sound}})
        EXPECT_EQ(MediaDescription(c.file), c.expected) << c.file.toStdString();

    QStringList lines;
    ASSERT_TRUE(FillMediaInfoReport(kMedia + "/a.ogg", lines));
    // The first line is the library's own version text, so only its start is checked.
    EXPECT_TRUE(lines[0].startsWith("MediaInfoLib")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(6),
              (QStringList{"<비디오 정보> (개수: 0)", "", "<오디오 정보> (개수: 1)", "", "형식/코덱: Vorbis (, )",
                           "길     이: 00:00:03.000", "Hertz/C/B: 44.1 kHz (1ch, )", "", "<텍스트 정보> (개수: 0)"}));
}

// The report is filled first so the window's text can be compared with it.
TEST(MediaInfoWindow, ShowsTheReportReadOnlyAndClosesOnEsc) {
    QStringList report;
    ASSERT_TRUE(FillMediaInfoReport(kMedia + "/a.ogg", report));
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    // QPointer turns null once the form is deleted, which the end of the test checks.
    QPointer<TFormMediaInfo> form = CreateMediaInfoForm(kMedia + "/a.ogg", &owner);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->InfoStrings, report);
    form->show();
    // InfoStrings is emptied once shown, its lines having gone into the editor.
    EXPECT_TRUE(form->InfoStrings.isEmpty());
    EXPECT_EQ(form->windowTitle(), "미디어 정보");
    EXPECT_EQ(form->size(), QSize(391, 383));
    EXPECT_EQ(form->Info->geometry(), QRect(8, 11, 376, 361));
    EXPECT_TRUE(form->Info->ReadOnly());
    // The editor text is the report joined with CRLF, with a CRLF after the last line.
    EXPECT_EQ(form->Info->GetTextStr(), report.join("\r\n") + "\r\n");
    form->Info->setFocus();
    QTest::keyClick(form->Info, Qt::Key_Escape);
    // Runs the pending deferred delete that Esc scheduled, so the form is gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

// A video count of "y" makes the report throw. The busy cursor must be gone afterwards all the
// same.
TEST(MediaInfoWindow, BusyCursorIsRestoredWhenTheReportFails) {
    SetMediaInfoLibraryName(QStringLiteral(FAKE_MEDIAINFO_LIB));
    ASSERT_TRUE(LoadMediaInfoLibrary());
    void* lib = dlopen(FAKE_MEDIAINFO_LIB, RTLD_NOW | RTLD_NOLOAD);
    reinterpret_cast<void (*)(const char*, const char*, const char*)>(dlsym(lib, "Fake_SetCounts"))("y", "0", "0");
    EXPECT_THROW(ShowMediaInfo(kMedia + "/a.ogg", nullptr), EConvertError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ShowMediaInfo(QString(), nullptr);  // no name: nothing (and no modal window to wait for)
    dlclose(lib);
    SetMediaInfoLibraryName(QStringLiteral("libmediainfo.so.0"));
}

}  // namespace
