// Appending and time-ordered merges, splits by language and at a sync value, and the SubRip file made of
// one file's times and another file's texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "ConvertTestUtil.h"
#include "convert/MergeSplit.h"
#include "document/Errors.h"
#include "document/TextFile.h"

namespace {

// A SAMI text with the given class rules (one line each) and body lines.
QString Sami(const QStringList& classes, const char* body, const char* tail = "</BODY>\r\n</SAMI>") {
    // Builds the head with CRLF line ends and a fixed P rule, then adds one ".X {Name:X;}" rule
    // per class. For example, {"KRCC"} adds the line ".KRCC {Name:KRCC;}". The DivByLang tests
    // rebuild this same head piece by piece to compare whole output files.
    QString s = QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {font-size:24pt;}\r\n");
    for (const QString& c : classes)
        s += QLatin1Char('.') + c + QStringLiteral(" {Name:") + c + QStringLiteral(";}\r\n");
    s += QStringLiteral("--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    // An empty body adds no line at all, so the BODY opening is followed directly by the tail; the
    // empty-body merge cases and documents without syncs rely on this.
    if (*body) s += QString::fromUtf8(body) + QStringLiteral("\r\n");
    // The tail is a parameter so a second file can carry extra lines after </BODY>, as the
    // AppendMerge test does; the default closes BODY and SAMI only.
    s += QString::fromUtf8(tail) + QStringLiteral("\r\n");
    return s;
}

// Encodes as UTF-8 and writes through WriteFileAtomic; used for the second files of merges and for
// outputs that exist before a split or merge runs.
void Put(const QString& path, const QString& text) { WriteFileAtomic(path, EncodeText(text, TTextEncoding::encUtf8)); }

// Gives an empty array when the file cannot be opened, so a prefix check against a missing output
// fails instead of throwing.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "ms Class:text" per paragraph ("-" for a clearing one), syncs joined with " ; ".
QString ClassDump(const TSAMIFile& doc) {
    // Walks BODY in order. A non-sync node becomes "#" plus its trimmed text, and a sync becomes
    // its time and then its paragraphs joined by "+". For example, a sync at 1000 holding KRCC
    // paragraphs a and b gives "1000 KRCC:a+KRCC:b", and a clearing paragraph without a class at
    // 2000 gives "2000 :-".
    QStringList items;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (!n->IsSync()) {
            items << QStringLiteral("#") + n->sText.trimmed();
            continue;
        }
        QStringList texts;
        // A sync's paragraphs form a singly linked chain through SubNode, ended by null; an nbsp
        // paragraph prints "-" whatever its stored text is.
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
            texts << p->sClass + QLatin1Char(':') + (p->bIsnbsp ? QStringLiteral("-") : p->sText.trimmed());
        items << QString::number(n->iSync) + QLatin1Char(' ') + texts.join(QLatin1Char('+'));
    }
    return items.join(QStringLiteral(" ; "));
}

// Collects the sync times in body order; comment nodes are skipped, so the list's length equals
// the number of syncs.
QList<int> Syncs(const TSAMIFile& doc) {
    QList<int> out;
    for (int i = 0; i < doc.BODY.Count(); ++i)
        if (doc.BODY[i]->IsSync()) out << doc.BODY[i]->iSync;
    return out;
}

// Single-class lists: kKr is the current document's usual class and kEn is the only class every
// SortMerge second file declares.
const QStringList kKr{QStringLiteral("KRCC")};
const QStringList kEn{QStringLiteral("ENCC")};

TEST(SortMerge, TimeOrder) {
    struct {
        const char* name;
        QStringList classes;
        const char* body;
        const char* second;  // an ENCC file
        const char* merged;
    } cases[] = {
        {"both full clears at one time become one clearing paragraph", kKr,
         "<SYNC Start=1000><P Class=KRCC>안녕\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;",
         "<SYNC Start=1500><P Class=ENCC>Hello\r\n<SYNC Start=2000><P Class=ENCC>&nbsp;",
         "1000 KRCC:안녕 ; 1500 ENCC:Hello ; 2000 :-"},
        {"at equal times the current document comes first", kKr, "<SYNC Start=1000><P Class=KRCC>Ko",
         "<SYNC Start=1000><P Class=ENCC>En", "1000 KRCC:Ko+ENCC:En"},
        {"a full clear alone clears each class of the current document only",
         {QStringLiteral("KRCC"), QStringLiteral("JPCC")},
         "<SYNC Start=1000><P Class=KRCC>Ko<P Class=JPCC>Jp\r\n<SYNC Start=3000><P>&nbsp;",
         "<SYNC Start=500><P Class=ENCC>En",
         "500 ENCC:En ; 1000 KRCC:Ko+JPCC:Jp ; 3000 KRCC:-+JPCC:-"},
        {"a full clear of the second file alone names its class", kKr, "<SYNC Start=1000><P Class=KRCC>Ko",
         "<SYNC Start=2000><P>&nbsp;", "1000 KRCC:Ko ; 2000 ENCC:-"},
        {"equal times, only the current side clears", kKr, "<SYNC Start=1000><P Class=KRCC>&nbsp;",
         "<SYNC Start=1000><P Class=ENCC>En", "1000 KRCC:-+ENCC:En"},
        {"equal times, only the second side clears", kKr, "<SYNC Start=1000><P Class=KRCC>Ko",
         "<SYNC Start=1000><P Class=ENCC>&nbsp;", "1000 KRCC:Ko+ENCC:-"},
        {"comments after a full clear are dropped, others kept", kKr,
         "<!-- lead -->\r\n<SYNC Start=1000><P Class=KRCC>Ko\r\n<!-- keep -->\r\n<SYNC Start=2000><P "
         "Class=KRCC>&nbsp;\r\n<!-- drop -->\r\n<SYNC Start=3000><P Class=KRCC>Ko2",
         "<SYNC Start=2500><P Class=ENCC>En",
         "#<!-- lead --> ; 1000 KRCC:Ko ; #<!-- keep --> ; 2000 KRCC:- ; 2500 ENCC:En ; 3000 KRCC:Ko2"},
        {"the second file runs out first", kKr,
         "<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=2000><P Class=KRCC>b\r\n<SYNC Start=3000><P Class=KRCC>c",
         "<SYNC Start=1500><P Class=ENCC>x", "1000 KRCC:a ; 1500 ENCC:x ; 2000 KRCC:b ; 3000 KRCC:c"},
        {"the current document runs out first", kKr, "<SYNC Start=1000><P Class=KRCC>a",
         "<SYNC Start=500><P Class=ENCC>x\r\n<SYNC Start=2000><P Class=ENCC>y\r\n<SYNC Start=3000><P Class=ENCC>z",
         "500 ENCC:x ; 1000 KRCC:a ; 2000 ENCC:y ; 3000 ENCC:z"},
        {"an empty second body", kKr, "<SYNC Start=1000><P Class=KRCC>a", "", "1000 KRCC:a"},
        {"an empty current body", kKr, "", "<SYNC Start=1000><P Class=ENCC>x", "1000 ENCC:x"},
        // Without its tag the second file's text would join the sync before.
        {"a current sync without paragraphs at an equal time", kKr,
         "<SYNC Start=500><P Class=KRCC>a\r\n<SYNC Start=1000>", "<SYNC Start=1000><P Class=ENCC>x",
         "500 KRCC:a ; 1000 ENCC:x"},
    };
    // One temporary folder serves every case; each case overwrites en.smi at the same path before
    // merging.
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("en.smi"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second file always declares exactly one class, which the refusal test shows
        // SortMerge requires.
        Put(second, Sami(kEn, c.second));
        TSAMIFile doc;
        doc.LoadSAMI(Sami(c.classes, c.body), loNone);
        // SortMerge reads the second file from disk and changes doc in place, reporting the
        // outcome in Merged and Refusal.
        const TSortMergeResult r = SortMerge(doc, second);
        ASSERT_TRUE(r.Merged);
        EXPECT_TRUE(r.Refusal.isEmpty());
        EXPECT_EQ(ClassDump(doc), QString::fromUtf8(c.merged));
        // The merged document lists each of its own classes plus ENCC. For the KRCC and JPCC case
        // that is 2 + 1 = 3, and for the empty current body it is 1 + 1 = 2.
        EXPECT_EQ(doc.LangKind.Count(), c.classes.size() + 1);
    }
}

TEST(SortMerge, RefusalsLeaveTheDocument) {
    QStringList ten;
    // Ten distinct classes L0 to L9 are enough to trigger the too-many-languages refusal.
    for (int i = 0; i < 10; ++i) ten << QStringLiteral("L%1").arg(i);
    struct {
        const char* name;
        QStringList classes;
        QStringList secondClasses;
        const char* refusal;
    } cases[] = {
        {"no class in the document",
         {},
         kEn,
         "원본 자막이 언어를 포함하고 있지 않습니다.\r\n병합(싱크정렬) 작업은 구분된 언어가 필요합니다."},
        {"ten classes", ten, kEn,
         "원본 자막이 너무 많은 언어를 포함하고 있습니다.\r\n더 이상의 병합작업은 불가능 합니다"},
        {"a second file with two classes",
         kKr,
         {QStringLiteral("ENCC"), QStringLiteral("JPCC")},
         "병합(싱크정렬) 호출된 파일은 반드시 1개 언어를 포함해야 합니다.\r\n현재 [2] 개 언어를 포함하고 있습니다."},
        {"a second file without class",
         kKr,
         {},
         "병합(싱크정렬) 호출된 파일은 반드시 1개 언어를 포함해야 합니다.\r\n현재 [0] 개 언어를 포함하고 있습니다."},
    };
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("second.smi"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second file's body holds one classless paragraph; only how many class rules its head
        // declares decides these cases.
        Put(second, Sami(c.secondClasses, "<SYNC Start=1><P>x"));
        TSAMIFile doc;
        doc.LoadSAMI(Sami(c.classes, "<SYNC Start=1000><P>a"), loNone);
        // The serialized text before the call is kept, so comparing it afterwards shows that a
        // refusal leaves the document unchanged.
        const QString before = doc.WriteText();
        const TSortMergeResult r = SortMerge(doc, second);
        EXPECT_FALSE(r.Merged);
        EXPECT_EQ(r.Refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(doc.WriteText(), before);
    }
    // A missing second file also gives Merged false, but with an empty Refusal, which separates a
    // read failure from a refusal that carries a message.
    TSAMIFile doc;
    doc.LoadSAMI(Sami(kKr, "<SYNC Start=1000><P>a"), loNone);
    const TSortMergeResult missing = SortMerge(doc, dir.filePath(QStringLiteral("none.smi")));
    EXPECT_FALSE(missing.Merged);
    EXPECT_TRUE(missing.Refusal.isEmpty());
}

TEST(Merge, HeaderTakesNewClassRulesOnce) {
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("second.smi"));
    // JPCC is new and its rule spans three lines; krcc is the document's own class in other letters.
    Put(second, QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE><!--\r\nP {font-size:20pt;}\r\n.krcc {Name:K;}\r\n"
                               ".JPCC {\r\n Name:Japanese;\r\n}\r\n--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
                               "<SYNC Start=5><P Class=JPCC>j\r\n</BODY>\r\n</SAMI>\r\n"));
    TSAMIFile doc;
    // Two runs of class rules, the first one of a rule over two lines: the new rule goes after the first
    // run only, and never inside a rule.
    doc.LoadSAMI(QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE><!--\r\nP {font-size:20pt;}\r\n.KRCC {Name:Korean;\r\n"
                                " lang:ko-KR;}\r\n\r\n.ENCC {Name:English;}\r\n--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
                                "<SYNC Start=1><P Class=KRCC>k\r\n</BODY>\r\n</SAMI>\r\n"),
                 loNone);
    // AppendMerge takes class rules from the second file's head as well as its body, and returns a
    // plain success flag.
    ASSERT_TRUE(AppendMerge(doc, second));
    // The head lines are joined with "|" so blank lines and split rules stay visible. The expected
    // result puts JPCC's three lines after the KRCC rule's second line and before the blank line.
    // The rule named krcc is not added, so the class names are compared case-insensitively.
    EXPECT_EQ(doc.Head.ToStringList().join(QLatin1Char('|')),
              QStringLiteral("<SAMI>|<HEAD>|<STYLE><!--|P {font-size:20pt;}|.KRCC {Name:Korean;| lang:ko-KR;}|"
                             ".JPCC {| Name:Japanese;|}||.ENCC {Name:English;}|--></STYLE>|</HEAD>|<BODY>"));
    // The class list follows head order: the inserted JPCC sits between KRCC and ENCC.
    EXPECT_EQ(doc.LangKind.ToStringList(),
              (QStringList{QStringLiteral("KRCC"), QStringLiteral("JPCC"), QStringLiteral("ENCC")}));
}

TEST(AppendMerge, BodiesInFileOrder) {
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("second.smi"));
    // The second file has a comment after </BODY>; the merged text must not contain it.
    Put(second, Sami(kEn, "<SYNC Start=500><P Class=ENCC>early\r\n<SYNC Start=1500><P Class=ENCC>&nbsp;",
                     "</BODY>\r\n<!-- second tail -->\r\n</SAMI>"));
    TSAMIFile doc;
    doc.LoadSAMI(Sami(kKr, "<SYNC Start=1000><P Class=KRCC>a<P Class=KRCC>b\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;"),
                 loNone);
    ASSERT_TRUE(AppendMerge(doc, second));
    // Times overlap and nothing is sorted or shifted.
    EXPECT_EQ(ClassDump(doc), QStringLiteral("1000 KRCC:a+KRCC:b ; 2000 KRCC:- ; # ; #") + kAppendMergeSeparator +
                                  QStringLiteral(" ; # ; 500 ENCC:early ; 1500 ENCC:-"));
    // ENCC is added once after the document's own KRCC.
    EXPECT_EQ(doc.LangKind.ToStringList(), (QStringList{QStringLiteral("KRCC"), QStringLiteral("ENCC")}));
    EXPECT_FALSE(doc.WriteText().contains(QStringLiteral("second tail")));

    const QString before = doc.WriteText();
    // Appending from a missing file returns false, and the snapshot shows the document was not
    // changed.
    EXPECT_FALSE(AppendMerge(doc, dir.filePath(QStringLiteral("missing.smi"))));
    EXPECT_EQ(doc.WriteText(), before);
}

TEST(DivByLang, OneFilePerClass) {
    QTemporaryDir dir;
    TSAMIFile doc;
    // The body mixes a comment, a classless paragraph "Both" and a paragraph of XXCC, a class with
    // no rule in the head.
    doc.LoadSAMI(Sami({QStringLiteral("KRCC"), QStringLiteral("ENCC")},
                      "<!-- not written -->\r\n<SYNC Start=1000><P Class=KRCC>Ko<P Class=ENCC>En<P>Both<P "
                      "Class=XXCC>None\r\n<SYNC Start=2000><P Class=KRCC>a<P Class=KRCC>b"),
                 loNone);
    const QString name = dir.filePath(QStringLiteral("movie.smi"));
    // The last argument false means existing outputs are not replaced; the folder is fresh, so
    // both files get written.
    const TSplitResult r = DivByLang(doc, name, TTextEncoding::encUtf8, false);
    ASSERT_TRUE(r.Written);
    // Output names put the class between the base name and the extension, in LangKind order.
    EXPECT_EQ(r.Files, (QStringList{dir.filePath(QStringLiteral("movie.KRCC.smi")),
                                    dir.filePath(QStringLiteral("movie.ENCC.smi"))}));
    const QString head = QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {font-size:24pt;}\r\n");
    const QString bodyOpen = QStringLiteral("--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    const QString tail = QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    // Each file keeps only its own class rule. Every paragraph gets its own SYNC line that repeats
    // the time. The classless paragraph goes to both files, while the XXCC paragraph and the
    // comment go to neither.
    EXPECT_EQ(ReadTextFile(r.Files[0]), head + QStringLiteral(".KRCC {Name:KRCC;}\r\n") + bodyOpen +
                                            QStringLiteral("<SYNC Start=1000><P Class=KRCC>Ko\r\n"
                                                           "<SYNC Start=1000><P>Both\r\n"
                                                           "<SYNC Start=2000><P Class=KRCC>a\r\n"
                                                           "<SYNC Start=2000><P Class=KRCC>b\r\n") +
                                            tail);
    EXPECT_EQ(ReadTextFile(r.Files[1]), head + QStringLiteral(".ENCC {Name:ENCC;}\r\n") + bodyOpen +
                                            QStringLiteral("<SYNC Start=1000><P Class=ENCC>En\r\n"
                                                           "<SYNC Start=1000><P>Both\r\n") +
                                            tail);
}

TEST(DivByLang, ClassNamesNeverLeaveTheFolder) {
    TSAMIFile doc;
    doc.LoadSAMI(Sami(kKr, "<SYNC Start=1><P>x"), loNone);
    // The class list is replaced directly, so no head rules match these names; only the file-name
    // derivation is exercised.
    doc.LangKind.Clear();
    // The expected names show "/" and "." mapped to "_", so "../UP" becomes "___UP". "A/B" and
    // "A.B" both map to "A_B", and the second one gets a "_2" suffix. The last name becomes a lone
    // "_", so no name can point outside /d.
    for (const char* c : {"../UP", "A/B", "A.B", "\xED\x95\x9C"}) doc.LangKind.Add(QString::fromUtf8(c));
    EXPECT_EQ(DivByLangFileNames(doc, QStringLiteral("/d/movie.smi")),
              (QStringList{QStringLiteral("/d/movie.___UP.smi"), QStringLiteral("/d/movie.A_B.smi"),
                           QStringLiteral("/d/movie.A_B_2.smi"), QStringLiteral("/d/movie._.smi")}));
}

TEST(DivByLang, MoreThanTenClasses) {
    QStringList classes;
    QString body;
    for (int i = 0; i < 12; ++i) {
        // Zero-padded names L00 to L11; each class gets one sync at its own index, and a classless
        // sync at 100 follows them all.
        classes << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
        body += QStringLiteral("<SYNC Start=%1><P Class=%2>t%1\r\n").arg(i).arg(classes.last());
    }
    body += QStringLiteral("<SYNC Start=100><P>all");
    TSAMIFile doc;
    doc.LoadSAMI(Sami(classes, body.toUtf8().constData()), loNone);
    const QStringList texts = DivByLangTexts(doc);
    // DivByLangTexts returns the texts without writing anything, and twelve classes give twelve
    // texts; no ten-class limit applies here, unlike the SortMerge refusal.
    ASSERT_EQ(texts.size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(texts[i].contains(QStringLiteral("<SYNC Start=%1><P Class=%2>t%1\r\n").arg(i).arg(classes[i])));
        // Each text has exactly two syncs: its own class's line and the shared classless line at
        // 100.
        EXPECT_EQ(texts[i].count(QStringLiteral("<SYNC")), 2);
        EXPECT_TRUE(texts[i].contains(QStringLiteral("<SYNC Start=100><P>all\r\n")));
    }
}

TEST(Split, ExistingFilesAreNotReplacedUnlessAsked) {
    QTemporaryDir dir;
    TSAMIFile doc;
    doc.LoadSAMI(Sami(kKr, "<SYNC Start=1><P Class=KRCC>x"), loNone);
    const QString name = dir.filePath(QStringLiteral("movie.smi"));
    const QString old = dir.filePath(QStringLiteral("movie.KRCC.smi"));
    // A file already holds the KRCC output's name and the content "old".
    Put(old, QStringLiteral("old"));
    TSplitResult r = DivByLang(doc, name, TTextEncoding::encUtf8, false);
    EXPECT_FALSE(r.Written);
    // Existing lists the outputs that block writing, and the old content is left in place.
    EXPECT_EQ(r.Existing, QStringList{old});
    EXPECT_EQ(ReadTextFile(old), QStringLiteral("old"));
    // Passing true replaces the existing file with the split result.
    r = DivByLang(doc, name, TTextEncoding::encUtf8, true);
    EXPECT_TRUE(r.Written);
    EXPECT_TRUE(ReadTextFile(old).contains(QStringLiteral("<SYNC Start=1><P Class=KRCC>x")));

    // DivBySync names its outputs "<base>.<value>-A.smi" and "<base>.<value>-B.smi"; only the B
    // name is taken here.
    const QString b = dir.filePath(QStringLiteral("movie.5-B.smi"));
    Put(b, QStringLiteral("old"));
    r = DivBySync(doc, 5, name, TTextEncoding::encUtf8, false);
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(r.Existing, QStringList{b});
    // A is not written either, so the split writes nothing when any one of its outputs already
    // exists.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("movie.5-A.smi"))));
}

TEST(Split, EncodingsAndRefusals) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("movie.smi"));
    TSAMIFile doc;
    doc.LoadSAMI(Sami(kKr, "<SYNC Start=1><P Class=KRCC>한글"), loNone);
    struct {
        TTextEncoding encoding;
        QByteArray start;
    } cases[] = {
        {TTextEncoding::encUtf8, QByteArray("\xEF\xBB\xBF<SAMI>\r\n")},
        {TTextEncoding::encUnicode, QByteArray("\xFF\xFE<\0S\0", 6)},
        {TTextEncoding::encDefault, QByteArray("<SAMI>\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.encoding));
        // Replacing is allowed, so each loop overwrites the previous loop's file at the same name.
        ASSERT_TRUE(DivByLang(doc, name, c.encoding, true).Written);
        const QString out = dir.filePath(QStringLiteral("movie.KRCC.smi"));
        EXPECT_TRUE(ReadBytes(out).startsWith(c.start));
        EXPECT_TRUE(ReadTextFile(out).contains(QStringLiteral("<P Class=KRCC>한글\r\n")));
    }
    // A character code page 949 cannot hold stops the split before either file is written.
    TSAMIFile emoji;
    emoji.LoadSAMI(Sami(kKr, "<SYNC Start=1><P Class=KRCC>a\r\n<SYNC Start=9><P Class=KRCC>\xF0\x9F\x98\x80"), loNone);
    // The split throws EEncodingError. The first line alone could be encoded for A, yet neither A
    // nor B exists afterwards.
    EXPECT_THROW(DivBySync(emoji, 5, name, TTextEncoding::encDefault, true), EEncodingError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("movie.5-A.smi"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("movie.5-B.smi"))));

    TSAMIFile empty;
    // A document that was never loaded produces no files from either split.
    EXPECT_FALSE(DivByLang(empty, name, TTextEncoding::encUtf8, true).Written);
    EXPECT_FALSE(DivBySync(empty, 1, name, TTextEncoding::encUtf8, true).Written);
}

TEST(DivBySync, TwoFiles) {
    TSAMIFile doc;
    // The times 599999, 600000 and 600001 fall around the split value 600000; the mid comment lies
    // between 599999 and 600000.
    doc.LoadSAMI(Sami(kKr,
                      "<!-- lead -->\r\n<SYNC Start=599999><P Class=KRCC>a\r\n<!-- mid -->\r\n"
                      "<SYNC Start=600000><SYNC Start=600001><P Class=KRCC>b<P Class=KRCC>c"),
                 loNone);
    // The names come from the value and the path alone, so no document is needed.
    EXPECT_EQ(DivBySyncFileNames(600000, QStringLiteral("/d/movie.smi")),
              (QStringList{QStringLiteral("/d/movie.600000-A.smi"), QStringLiteral("/d/movie.600000-B.smi")}));
    // DivBySyncTexts returns A and B in that order without writing.
    const QStringList texts = DivBySyncTexts(doc, 600000);
    ASSERT_EQ(texts.size(), 2);
    const QString bodyOpen = QStringLiteral("<BODY>\r\n");
    const QString tail = QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    // Part A keeps both comments and the sync below the value, so a comment goes with the side it
    // lies on.
    EXPECT_TRUE(texts[0].endsWith(
        bodyOpen + QStringLiteral("<!-- lead -->\r\n<SYNC Start=599999><P Class=KRCC>a\r\n<!-- mid -->\r\n") + tail));
    // A sync at exactly the value goes to B; without paragraphs its tag waits for the next line there.
    EXPECT_TRUE(texts[1].endsWith(bodyOpen +
                                  QStringLiteral("<SYNC Start=600000><SYNC Start=600001><P "
                                                 "Class=KRCC>b\r\n<P Class=KRCC>c\r\n") +
                                  tail));
}

// Per sync time, the paragraphs of every sync at that time as "Class:text", sorted.
QMap<int, QStringList> ByTime(const TSAMIFile& doc) {
    // Paragraphs from every sync at the same time are pooled, their closing tags are stripped, and
    // each list is sorted. The comparison therefore ignores paragraph order and how paragraphs are
    // spread over syncs of one time.
    QMap<int, QStringList> out;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (!n->IsSync()) continue;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
            QString t = p->sText;
            t.remove(QStringLiteral("</P>")).remove(QStringLiteral("</SYNC>"));
            out[n->iSync] << p->sClass + QLatin1Char(':') + t.trimmed();
        }
    }
    for (QStringList& l : out) l.sort();
    return out;
}

// A two-language corpus file (its class rules span several lines) split by language and merged back in
// time order: the same syncs with the same paragraphs, and both classes declared again.
TEST(SplitMerge, CorpusRoundTrip) {
    TSAMIFile doc;
    // SetSAMI loads from a path, unlike LoadSAMI, which takes text.
    doc.SetSAMI(QStringLiteral(CALVETTA_CORPUS "/sami/ashiskumarsahu_sample.smi"), loNone);
    ASSERT_EQ(doc.LangKind.Count(), 2);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sample.smi"));
    const TSplitResult r = DivByLang(doc, name, TTextEncoding::encUtf8, false);
    ASSERT_TRUE(r.Written);
    for (int k = 0; k < 2; ++k) {
        TSAMIFile part;
        part.SetSAMI(r.Files[k], loNone);
        // Part k declares only the class at index k, so the order of Files follows LangKind; each
        // part keeps all 28 syncs.
        EXPECT_EQ(part.LangKind.ToStringList(), QStringList{doc.LangKind[k]});
        EXPECT_EQ(part.BODY.SyncCount(), 28);
    }
    TSAMIFile merged;
    merged.SetSAMI(r.Files[0], loNone);
    // Merging part B into part A in time order should rebuild the original pairing of times and
    // paragraphs.
    ASSERT_TRUE(SortMerge(merged, r.Files[1]).Merged);
    EXPECT_EQ(merged.LangKind.ToStringList(), doc.LangKind.ToStringList());
    EXPECT_EQ(ByTime(merged), ByTime(doc));
    // The count is checked separately because ByTime pools syncs of equal time and would hide
    // extra or missing syncs.
    EXPECT_EQ(merged.BODY.SyncCount(), 28);
}

TEST(SrtTxtMerge, Texts) {
    const char* srt =
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nold one\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nold\r\ntwo\r\n\r\n"
        "3\r\n00:00:05,000 --> 00:00:06,500\r\nold three\r\n";
    // The numbers and time lines are kept and each text block is replaced in order. The two-line
    // block stays two lines, and the output ends with a blank line even where the input text does
    // not.
    const char* merged =
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo a\r\nTwo b\r\n\r\n"
        "3\r\n00:00:05,000 --> 00:00:06,500\r\nThree\r\n\r\n";
    struct {
        const char* name;
        const char* txt;
    } cases[] = {
        {"one blank line between blocks", "One\n\nTwo a\nTwo b\n\nThree\n"},
        {"leading and repeated blank lines, blanks with spaces",
         "\r\n  \r\nOne\r\n\r\n \t\r\n\r\nTwo a\r\nTwo b\r\n\r\nThree"},
        {"no final line break", "One\n\nTwo a\nTwo b\n\nThree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two ints receive the count of time lines in the SRT and the count of text blocks.
        int s = 0, t = 0;
        EXPECT_EQ(SrtTxtMergeText(QString::fromUtf8(srt), QString::fromUtf8(c.txt), &s, &t), QString::fromUtf8(merged));
        EXPECT_EQ(s, 3);
        EXPECT_EQ(t, 3);
    }
    // A text line holding "-->" counts as a time line.
    int s = 0, t = 0;
    // Here there are 2 time lines against 1 block, and the mismatch makes the merged text empty.
    EXPECT_TRUE(
        SrtTxtMergeText(QStringLiteral("00:01 --> 00:02\r\nA --> B\r\n"), QStringLiteral("x\n"), &s, &t).isEmpty());
    EXPECT_EQ(s, 2);
    EXPECT_EQ(t, 1);
}

TEST(SrtTxtMerge, Files) {
    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("film.en.srt"));
    const QString txt = dir.filePath(QStringLiteral("text.txt"));
    const QString out = dir.filePath(QStringLiteral("film.en.merged.srt"));
    // The merged name puts ".merged" before the ".srt" extension in the same folder.
    EXPECT_EQ(SrtTxtMergedFileName(srt), out);

    // The SRT's presence is checked before the text file's, so with both missing the status is
    // srtMissing.
    TSrtTxtMergeResult r = SrtTxtMerge(srt, txt, false);
    EXPECT_EQ(r.Status, TSrtTxtMergeResult::srtMissing);
    EXPECT_EQ(r.Message, QStringLiteral("SRT 파일이 존재하지 않습니다"));
    Put(srt,
        QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"
                       "3\r\n00:00:05,000 --> 00:00:06,000\r\nc\r\n"));
    r = SrtTxtMerge(srt, txt, false);
    EXPECT_EQ(r.Status, TSrtTxtMergeResult::txtMissing);
    EXPECT_EQ(r.Message, QStringLiteral("TXT 파일이 존재하지 않습니다"));

    // Three time lines and four blocks: the counts in the message and no file.
    Put(txt, QStringLiteral("a\n\nb\n\nc\n\nd\n"));
    // Three time lines against four blocks give countMismatch and a message with both counts, and
    // no output file is created.
    r = SrtTxtMerge(srt, txt, false);
    EXPECT_EQ(r.Status, TSrtTxtMergeResult::countMismatch);
    EXPECT_EQ(
        r.Message,
        QStringLiteral("SRT 싱크 개수와 TXT 자막 개수가 일치하지 않습니다  \r\n              SRT - 3,   TXT - 4"));
    EXPECT_FALSE(QFile::exists(out));

    // A text in code page 949 without a mark is read as such; the output is UTF-8 with its mark.
    QByteArray cp949;
    // UnicodeToCp949 reports whether conversion succeeded; the file is written raw, with no mark.
    ASSERT_TRUE(UnicodeToCp949(QStringLiteral("가\r\n\r\n나\r\n\r\n다\r\n"), cp949));
    WriteFileAtomic(txt, cp949);
    r = SrtTxtMerge(srt, txt, false);
    ASSERT_EQ(r.Status, TSrtTxtMergeResult::written);
    EXPECT_EQ(r.OutputName, out);
    // The expected bytes are U+FEFF followed by the blocks, all encoded as UTF-8.
    EXPECT_EQ(ReadBytes(out),
              QStringLiteral("\uFEFF1\r\n00:00:01,000 --> 00:00:02,000\r\n가\r\n\r\n2\r\n00:00:03,000 --> "
                             "00:00:04,000\r\n나\r\n\r\n3\r\n00:00:05,000 --> 00:00:06,000\r\n다\r\n\r\n")
                  .toUtf8());

    // An existing output is replaced only when asked.
    Put(out, QStringLiteral("old"));
    // Without permission to replace, an existing output gives outputExists and keeps its content.
    r = SrtTxtMerge(srt, txt, false);
    EXPECT_EQ(r.Status, TSrtTxtMergeResult::outputExists);
    EXPECT_EQ(ReadTextFile(out), QStringLiteral("old"));
    EXPECT_EQ(SrtTxtMerge(srt, txt, true).Status, TSrtTxtMergeResult::written);
    // After replacing, the file's text starts with the first block number.
    EXPECT_TRUE(ReadTextFile(out).startsWith(QStringLiteral("1\r\n")));
}

}  // namespace
