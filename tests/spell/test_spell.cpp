// Spell checking: the language of each class, what is checked and what is skipped, the user's words, the
// suggestions of the real dictionaries (hunspell-ko, hunspell-en-us), the line-by-line scan and the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <atomic>

#include "document/SAMIFile.h"
#include "document/SAMIStyle.h"
#include "document/SpellCheck.h"
#include "document/TextFile.h"

namespace {

// The process-wide spell engine. Class choices, user words and ignored words set in one test
// persist into the next unless reset.
TSpellCheck& Engine() { return TSpellCheck::Instance(); }

// The Debian dictionaries the tests run against (dev.sh installs them).
class SpellTest : public ::testing::Test {
protected:
    // Fails early when a dictionary the expectations rely on is missing, then clears any class
    // choices left by an earlier test.
    void SetUp() override {
        ASSERT_TRUE(Engine().Available()) << "libhunspell-1.7-0 and a dictionary are needed (dev.sh installs them)";
        ASSERT_TRUE(Engine().HasDictionary(QStringLiteral("ko_KR"))) << "hunspell-ko is needed";
        ASSERT_TRUE(Engine().HasDictionary(QStringLiteral("en_US"))) << "hunspell-en-us is needed";
        Engine().SetClassChoices({});
    }
};

const QString kHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<TITLE>Mispeled titel</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P { margin-left:8pt; font-size:20pt; }\r\n"
    ".KRCC { Name:Korean; lang:ko-KR; SAMIType:CC; }\r\n"
    ".ENCC { Name:English; lang:en-US; SAMIType:CC; }\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
const QString kTail = QStringLiteral("</BODY>\r\n</SAMI>\r\n");

// The missed words alone, in the order found.
QStringList Words(const std::vector<TSpellMiss>& misses) {
    QStringList w;
    for (const TSpellMiss& m : misses) w << m.Word;
    return w;
}

TEST_F(SpellTest, LanguageOfEachClass) {
    struct Case {
        const char* sheetRule;  // the class's rule in the style sheet
        const char* className;
        const char* choice;  // the user's choice for the class, "" for none
        const char* expected;
    };
    // Without a lang rule the class name decides: EGCC and ENUSCC give en_US, ENGBCC gives en_GB,
    // and SUBTTL under Name:Other gives no language. A malformed "kr-KR" still yields ko_KR.
    const Case cases[] = {
        {"Name:Korean; SAMIType:CC;", "KRCC", "", "ko_KR"},
        {"Name:English; SAMIType:CC;", "ENCC", "", "en_US"},
        {"Name:English; SAMIType:CC;", "EGCC", "", "en_US"},
        {"Name:English; SAMIType:CC;", "ENUSCC", "", "en_US"},
        {"Name:English; SAMIType:CC;", "ENGBCC", "", "en_GB"},
        {"Name:Japanese; SAMIType:CC;", "JPCC", "", "ja_JP"},
        {"Name:Chinese; SAMIType:CC;", "CNCC", "", "zh_CN"},
        {"Name:French; SAMIType:CC;", "FRCC", "", "fr_FR"},
        {"Name:Other; SAMIType:CC;", "SUBTTL", "", ""},
        // The sheet's rule outranks the name, the user's choice outranks both.
        {"Name:Korean; lang:ko-KR; SAMIType:CC;", "SUBTTL", "", "ko_KR"},
        {"Name:English; lang: en-us; SAMIType:CC;", "KRCC", "", "en_US"},
        {"Name:Korean; lang:kr-KR; SAMIType:CC;", "KR", "", "ko_KR"},
        {"Name:Korean; lang:ko-KR; SAMIType:CC;", "KRCC", "en_GB", "en_GB"},
        {"Name:Korean; SAMIType:CC;", "ENCC", "ko", "ko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TSAMIStyle style;
        // A sheet with just this class's rule, e.g. ".KRCC { Name:Korean; SAMIType:CC; }".
        style.SetText(QStringLiteral(".%1 { %2 }").arg(QLatin1String(c.className), QLatin1String(c.sheetRule)));
        QHash<QString, QString> choices;
        // Only a non-empty choice is registered for the class.
        if (*c.choice) choices.insert(QLatin1String(c.className), QLatin1String(c.choice));
        Engine().SetClassChoices(choices);
        // The engine's lookup and TSpellLanguages built from the same sheet must agree.
        EXPECT_EQ(Engine().ClassLanguage(style, QLatin1String(c.className)), QLatin1String(c.expected));
        const TSpellLanguages langs = TSpellLanguages::FromStyle(style, {QLatin1String(c.className)});
        EXPECT_EQ(langs.OfClass(QLatin1String(c.className)), QLatin1String(c.expected));
        // A paragraph without class is in the first class's language.
        EXPECT_EQ(langs.OfClass(QString()), QLatin1String(c.expected));
    }
    // Leaves no choice behind for later tests.
    Engine().SetClassChoices({});
}

TEST_F(SpellTest, LoadingOnAWorkerSaysWhenItIsDone) {
    // Atomic because a direct connection runs the lambda on whichever thread emits Loaded.
    std::atomic<int> loaded{0};
    const QMetaObject::Connection c = QObject::connect(
        &Engine(), &TSpellCheck::Loaded, &Engine(), [&] { ++loaded; }, Qt::DirectConnection);
    // Only en_GB is asked for, yet after the wait exactly one Loaded has been seen and both
    // installed dictionaries report ready.
    Engine().StartLoading({QStringLiteral("en_GB")});
    Engine().WaitLoaded();
    QObject::disconnect(c);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(Engine().Ready(QStringLiteral("ko_KR")));
    EXPECT_TRUE(Engine().Ready(QStringLiteral("en_US")));
    // Nothing to wait for in a language without dictionary.
    EXPECT_TRUE(Engine().Ready(QStringLiteral("ja_JP")));
}

TEST_F(SpellTest, LanguageFindsItsDictionary) {
    struct Case {
        const char* lang;
        const char* dict;
    };
    // Hyphen and underscore forms are equivalent. A bare or foreign-region code falls back to an
    // installed region, e.g. "en_GB" and "en" give en_US. "ko" finds a dictionary of that name,
    // and empty or unknown codes give "".
    const Case cases[] = {
        {"ko_KR", "ko_KR"}, {"ko-KR", "ko_KR"}, {"ko", "ko"}, {"en-US", "en_US"},
        {"en_GB", "en_US"},  // another region of the language rather than nothing
        {"en", "en_US"},    {"ja_JP", ""},      {"", ""},     {"not a language", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine().DictionaryFor(QLatin1String(c.lang)), QLatin1String(c.dict)) << c.lang;
}

TEST_F(SpellTest, ClassesWithoutDictionaryAreNamedAndNotChecked) {
    // JPCC has only a Japanese name and no installed dictionary, so it is listed. Its misspelled
    // caption then yields no miss at all.
    const QString text = QStringLiteral(
                             "<SAMI><HEAD><STYLE><!--\r\n.KRCC { lang:ko-KR; }\r\n.JPCC { Name:Japanese; }\r\n"
                             "-->\r\n</STYLE></HEAD><BODY>\r\n") +
                         QStringLiteral("<SYNC Start=1000><P Class=JPCC>Thiss iz nott checkked\r\n") + kTail;
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    EXPECT_EQ(scanner.Languages().ClassesWithoutDictionary(), QStringList{QStringLiteral("JPCC")});
    EXPECT_TRUE(scanner.CheckText(text).empty());
}

// What is checked and what is skipped, in one Korean and one English paragraph.
TEST_F(SpellTest, OnlyCaptionWordsAreChecked) {
    struct Case {
        const char* what;
        const char* body;  // after the head
        QStringList expected;
    };
    // Only the text shown in a caption counts. Tag and attribute values, character references,
    // comments, digits and numbers, inner apostrophes and hyphens, bare jamo, and anything after
    // </BODY> are all skipped.
    const Case cases[] = {
        {"plain words", "<SYNC Start=1><P Class=ENCC>The quik brown fox\r\n", {"quik"}},
        {"Korean words", "<SYNC Start=1><P Class=KRCC>학꾜에 갔습니다\r\n", {"학꾜에"}},
        {"tags and attribute values",
         "<SYNC Start=1><P Class=ENCC><font color=\"yelow\" face='Arail'>Good<br>mornin</font>\r\n",
         {"mornin"}},
        {"character references", "<SYNC Start=1><P Class=ENCC>Don&#39;t&nbsp;go&amp;wrrite\r\n", {"wrrite"}},
        {"clearing paragraph", "<SYNC Start=1><P Class=ENCC>&nbsp;\r\n", {}},
        {"numbers and words with digits", "<SYNC Start=1><P Class=KRCC>3시에 2층 mp3 1999년 12345\r\n", {}},
        {"comments", "<!-- Thiss iz a komment -->\r\n<SYNC Start=1><P Class=ENCC>Fine <!-- mor -->text\r\n", {}},
        {"a comment over several lines", "<!--\r\nwrongg\r\nwordds -->\r\n<SYNC Start=1><P Class=ENCC>okay\r\n", {}},
        {"inner apostrophes and hyphens", "<SYNC Start=1><P Class=ENCC>don't well-known it's -- 'quoted'\r\n", {}},
        {"Hangul jamo are no words", "<SYNC Start=1><P Class=KRCC>뭐야ㅋㅋㅋ ㅎㅎ\r\n", {}},
        // Latin words in a Korean caption: English decides; a word neither knows is marked.
        {"English in a Korean caption", "<SYNC Start=1><P Class=KRCC>TV를 보는 Tom과 computer\r\n", {}},
        {"unknown Latin in a Korean caption",
         "<SYNC Start=1><P Class=KRCC>Tom과 compuetr를 샀다 qzxwv\r\n",
         {"compuetr", "qzxwv"}},
        {"Korean in an English caption", "<SYNC Start=1><P Class=ENCC>Hello 안녕하세요\r\n", {"안녕하세요"}},
        {"after the body", "<SYNC Start=1><P Class=ENCC>fine\r\n</BODY>\r\nwrongg tail\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No tail is appended, so the scan must cope with text that ends inside the body.
        const QString text = kHead + QString::fromUtf8(c.body);
        TSpellScanner scanner(TSpellLanguages::FromText(text));
        const std::vector<TSpellMiss> misses = scanner.CheckText(text);
        EXPECT_EQ(Words(misses), c.expected);
        // Start and Length index into the whole text, so each miss marks exactly its word.
        for (const TSpellMiss& m : misses) EXPECT_EQ(text.mid(m.Start, m.Length), m.Word);
    }
}

TEST_F(SpellTest, LatinWordInKoreanCaptionIsCheckedInEnglish) {
    // "Tom" and "computer"-like Latin in a KRCC caption are checked with English. Both misses
    // carry en_US, not the class's ko_KR.
    const QString text = kHead + QStringLiteral("<SYNC Start=1><P Class=KRCC>Tom과 compuetr를 샀다 qzxwv\r\n");
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    const std::vector<TSpellMiss> misses = scanner.CheckText(text);
    ASSERT_EQ(misses.size(), 2u);
    for (const TSpellMiss& m : misses) EXPECT_EQ(m.Lang, QStringLiteral("en_US"));
}

// Each paragraph of a sync in its own language: a word right in one language is wrong in the other.
TEST_F(SpellTest, EachParagraphInItsClassLanguage) {
    const QString body = QStringLiteral(
        "<SYNC Start=1000><P Class=KRCC>오늘은 날씨가 좋네요\r\n<P Class=ENCC>The weathr is nice todday\r\n"
        "<SYNC Start=3000><P Class=KRCC>어디 가세요 학꾜에\r\n<P Class=ENCC>Where are you going\r\n"
        "<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n");
    const QString text = kHead + body + kTail;
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    const std::vector<TSpellMiss> misses = scanner.CheckText(text);
    // Misses come in text order, so the English line of the first sync precedes the Korean line of
    // the second.
    ASSERT_EQ(Words(misses),
              (QStringList{QStringLiteral("weathr"), QStringLiteral("todday"), QStringLiteral("학꾜에")}));
    EXPECT_EQ(misses[0].Lang, QStringLiteral("en_US"));
    EXPECT_EQ(misses[2].Lang, QStringLiteral("ko_KR"));

    // The same through the document model, by line.
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    const std::vector<TSpellFinding> found = SpellCheckDocument(doc);
    ASSERT_EQ(found.size(), 3u);
    // The 1-based line of the first body line: kHead's 12 newlines give 13. The first KRCC
    // paragraph is on 13, its ENCC one on 14, and the next KRCC on 15.
    const int bodyLine = static_cast<int>(kHead.count(QLatin1Char('\n'))) + 1;
    EXPECT_EQ(found[0].Line, bodyLine + 1);
    EXPECT_EQ(found[0].Word, QStringLiteral("weathr"));
    EXPECT_EQ(found[2].Line, bodyLine + 2);
    EXPECT_EQ(found[2].Class, QStringLiteral("KRCC"));

    // The same from the text as it stands, with each word's class.
    EXPECT_EQ(SpellCheckSamiText(text), found);

    // And one paragraph of a known class, as the list cells hand it over.
    EXPECT_EQ(Words(scanner.CheckParagraph(QStringLiteral("The weathr<br>todday"), QStringLiteral("ENCC"))),
              (QStringList{QStringLiteral("weathr"), QStringLiteral("todday")}));
    EXPECT_EQ(Words(scanner.CheckParagraph(QStringLiteral("The weathr"), QStringLiteral("KRCC"))),
              QStringList{QStringLiteral("weathr")});
    EXPECT_TRUE(scanner.CheckParagraph(QStringLiteral("학교에 갔다"), QStringLiteral("KRCC")).empty());
}

// A paragraph's words on its second line are found on that line.
TEST_F(SpellTest, FindingLineOfAWordOnAParagraphsLaterLine) {
    // The paragraph continues past a <br> onto a second text line, where the misspelled word sits.
    const QString text =
        kHead + QStringLiteral("<SYNC Start=1000><P Class=ENCC>First line<br>\r\nsecnd line\r\n") + kTail;
    // bodyLine + 1, the paragraph's second text line.
    const int wordLine = static_cast<int>(kHead.count(QLatin1Char('\n'))) + 2;
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    const std::vector<TSpellFinding> found = SpellCheckDocument(doc);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Line, wordLine);
    const std::vector<TSpellFinding> inText = SpellCheckSamiText(text);
    ASSERT_EQ(inText.size(), 1u);
    EXPECT_EQ(inText[0].Line, wordLine);
    EXPECT_EQ(inText[0].Class, QStringLiteral("ENCC"));
}

// The text view checks only the lines that changed, from the state the line before ended in.
TEST_F(SpellTest, LineByLineScanFindsWhatTheWholeScanFinds) {
    // Lines break inside a <font> tag, inside a comment and between "<P" and its Class attribute.
    // A line-by-line scan must carry the open tag or comment into the next line.
    const QString text =
        kHead +
        QStringLiteral(
            "<SYNC Start=1000><P Class=KRCC>오늘은 날씨가 좋네욬\r\n<P Class=ENCC>The weathr "
            "<font\r\ncolor=\"reed\">is "
            "nise</font>\r\n<!-- a komment\r\nover lines -->\r\n<SYNC Start=2000><P\r\nClass=ENCC>Multi line tagg\r\n"
            "<SYNC Start=3000><P Class=KRCC>학꾜에 Tom과 qzxwv\r\n") +
        kTail;
    TSpellScanner whole(TSpellLanguages::FromText(text));
    const std::vector<TSpellMiss> expected = whole.CheckText(text);
    ASSERT_EQ(Words(expected),
              (QStringList{QStringLiteral("좋네욬"), QStringLiteral("weathr"), QStringLiteral("nise"),
                           QStringLiteral("tagg"), QStringLiteral("학꾜에"), QStringLiteral("qzxwv")}));

    // A separate scanner, so nothing from the whole-text scan is reused.
    TSpellScanner lines(TSpellLanguages::FromText(text));
    std::vector<TSpellMiss> got;
    std::vector<TSpellState> states;  // the state at each line start
    // The state at the start of the text.
    TSpellState state = 0;
    for (qsizetype at = 0; at < text.size();) {
        // Each piece runs through its '\n'; the last piece, without one, ends at the text's end.
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        end = end < 0 ? text.size() : end + 1;
        states.push_back(state);
        // Checks [at, end) starting from State, appends misses to got and returns the state at
        // end.
        state = lines.Scan(text, at, end, state, &got);
        // A state found at a line start by scanning from the start of the text is the one the scan carried.
        EXPECT_EQ(lines.StateAt(text, end), state);
        at = end;
    }
    // The per-line misses, concatenated, equal the whole-text scan's.
    EXPECT_EQ(got, expected);
}

TEST_F(SpellTest, SuggestionsFromTheDictionaries) {
    struct Case {
        const char* word;
        const char* lang;
        const char* expected;  // among the suggestions
    };
    // Hyphenated "en-US" is accepted as a language here too.
    const Case cases[] = {
        {"됬다", "ko_KR", "됐다"},
        {"학꾜에", "ko_KR", "학교에"},
        {"weathr", "en_US", "weather"},
        {"todday", "en-US", "today"},
    };
    for (const Case& c : cases) {
        const QStringList s = Engine().Suggest(QString::fromUtf8(c.word), QLatin1String(c.lang));
        EXPECT_TRUE(s.contains(QString::fromUtf8(c.expected))) << c.word << ": " << s.join(',').toStdString();
        // At most 8 suggestions by default; a third argument of 2 caps the list at 2.
        EXPECT_LE(s.size(), 8);
        EXPECT_LE(Engine().Suggest(QString::fromUtf8(c.word), QLatin1String(c.lang), 2).size(), 2);
    }
    // No dictionary means no suggestions.
    EXPECT_TRUE(Engine().Suggest(QStringLiteral("weathr"), QStringLiteral("ja_JP")).isEmpty());
}

TEST_F(SpellTest, UserWordListIsReadAndWrittenAtomically) {
    // A folder under the home directory, removed again at the end.
    const QString folder = QDir::homePath() + QStringLiteral("/spell-words");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/spelling-words.txt");
    // One word per line, UTF-8; a byte-order mark and CR LF ends are read too.
    WriteFileAtomic(file, QByteArray("\xEF\xBB\xBF"
                                     "Calvetta\r\n\r\n"
                                     "\xEC\xBA\x98\xEB\xB2\xA0\xED\x83\x80\r\n"));
    Engine().SetUserWordFile(file);
    EXPECT_TRUE(Engine().IsCorrect(QStringLiteral("Calvetta"), QStringLiteral("en_US")));
    EXPECT_TRUE(Engine().IsCorrect(QStringLiteral("캘베타"), QStringLiteral("ko_KR")));
    EXPECT_FALSE(Engine().IsCorrect(QStringLiteral("Zorblex"), QStringLiteral("en_US")));

    // The inode is taken before adding a word, to see whether the file is replaced.
    struct stat before {};
    ASSERT_EQ(stat(EncodeFileName(file).constData(), &before), 0);
    Engine().AddUserWord(QStringLiteral("Zorblex"));
    // Accepted at once, and the file replaced by a new one (a temporary file renamed over it).
    EXPECT_TRUE(Engine().IsCorrect(QStringLiteral("Zorblex"), QStringLiteral("en_US")));
    struct stat after {};
    ASSERT_EQ(stat(EncodeFileName(file).constData(), &after), 0);
    // A new inode shows the list was written to a new file, not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The rewrite has LF ends, no byte-order mark and no empty line. The new word sits between the
    // two older ones.
    EXPECT_EQ(ReadRegularFileBytes(file), QByteArray("Calvetta\nZorblex\n\xEC\xBA\x98\xEB\xB2\xA0\xED\x83\x80\n"));
    // Exactly one file, so no temporary file is left behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).size() == 1) << "no temporary file left";

    // What another start of the program reads.
    Engine().SetUserWordFile(QString());
    // An empty file name clears the user words.
    EXPECT_TRUE(Engine().UserWords().isEmpty());
    EXPECT_FALSE(Engine().IsCorrect(QStringLiteral("Zorblex"), QStringLiteral("en_US"))) << "a word of the old list";
    EXPECT_TRUE(Engine().IsCorrect(QStringLiteral("weather"), QStringLiteral("en_US")));
    // Reloading reads back exactly what AddUserWord wrote.
    Engine().SetUserWordFile(file);
    EXPECT_EQ(Engine().UserWords(),
              (QStringList{QStringLiteral("Calvetta"), QStringLiteral("Zorblex"), QStringLiteral("캘베타")}));
    // Later tests run with no user words and no leftover folder.
    Engine().SetUserWordFile(QString());
    QDir(folder).removeRecursively();
}

TEST_F(SpellTest, IgnoredWordsAreAcceptedInEveryLanguage) {
    EXPECT_FALSE(Engine().IsCorrect(QStringLiteral("Frobnitzz"), QStringLiteral("en_US")));
    // Nothing undoes Ignore, so this word stays accepted for the rest of the process.
    Engine().Ignore(QStringLiteral("Frobnitzz"));
    EXPECT_TRUE(Engine().IsCorrect(QStringLiteral("Frobnitzz"), QStringLiteral("en_US")));
    EXPECT_TRUE(Engine().IsIgnored(QStringLiteral("Frobnitzz")));
    // The ignored word, with a Korean particle attached, is accepted in a Korean caption too.
    const QString text = kHead + QStringLiteral("<SYNC Start=1><P Class=KRCC>Frobnitzz를\r\n");
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    EXPECT_TRUE(scanner.CheckText(text).empty());
}

TEST_F(SpellTest, ReportSectionNamesEachWordWithItsLine) {
    const QString text = kHead +
                         QStringLiteral(
                             "<SYNC Start=1000><P Class=KRCC>학꾜에 갔다\r\n<P Class=ENCC>The weathr\r\n"
                             "<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n") +
                         kTail;
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    TStrList msg;
    // The document's own checks come first, with these parameters. The spelling section is
    // appended after them.
    doc.CheckSMI(msg, 800, 8000, 50);
    QStringList report = msg.ToStringList();
    // The number of report lines before the spelling section is added.
    const int end = static_cast<int>(report.size());
    AppendSpellReport(doc, report);
    const int bodyLine = static_cast<int>(kHead.count(QLatin1Char('\n'))) + 1;
    // Line numbers are zero-padded to five digits, e.g. "(LINE:00013)" for bodyLine 13 and
    // "(LINE:00014)" for the English word.
    const QString kr = QStringLiteral("   (LINE:%1) 학꾜에").arg(bodyLine, 5, 10, QLatin1Char('0'));
    const QString en = QStringLiteral("   (LINE:%1) weathr").arg(bodyLine + 1, 5, 10, QLatin1Char('0'));
    ASSERT_TRUE(report.contains(kr)) << report.join('\n').toStdString();
    ASSERT_TRUE(report.contains(en));
    // In the section after the six checks, per class.
    const qsizetype section = report.indexOf(QStringLiteral("8. 맞춤법 검사 - 사전에 없는 낱말 (언어별 사전)"));
    // The heading lands at end-1, where the checks report's last line stood, and the last line of
    // the full report still carries " END ".
    ASSERT_EQ(section, end - 1);
    // Headings are searched only from the section on, so each class heading precedes its own
    // finding.
    const qsizetype krHeading = report.indexOf(QStringLiteral("   ☞ KRCC 언어 체크"), section);
    const qsizetype enHeading = report.indexOf(QStringLiteral("   ☞ ENCC 언어 체크"), section);
    EXPECT_LT(krHeading, report.indexOf(kr));
    EXPECT_LT(report.indexOf(kr), enHeading);
    EXPECT_LT(enHeading, report.indexOf(en));
    // One finding each for KRCC and ENCC.
    EXPECT_EQ(report.mid(section).count(QStringLiteral("   --> 확인 사항 1 개 발견")), 2);
    EXPECT_TRUE(report.last().contains(QStringLiteral(" END ")));
    // Nowhere in the report do two empty lines follow each other.
    for (qsizetype i = 1; i < report.size(); ++i) EXPECT_FALSE(report[i].isEmpty() && report[i - 1].isEmpty()) << i;
}

}  // namespace
