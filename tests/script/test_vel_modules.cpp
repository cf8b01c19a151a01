// General built-ins: numbers, text, regular expressions, lists, the object registry, files, programs, dialogs.
#include <gtest/gtest.h>

#include <pthread.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "VelTestUtil.h"
#include "app/fMsg.h"
#include "script/VelHost.h"
#include "script/uVelModules.h"

namespace {

// One table row: a script to run and the exact text RunVel must return for it.
struct Case {
    const char* Expr;
    const char* Result;
};

// Runs each row as a whole script through RunVel and compares the output text. EXPECT_EQ does not
// stop the test, so every row is checked, and the streamed expression names each row that fails.
void CheckExprs(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(RunVel(QString::fromUtf8(c->Expr)), QString::fromUtf8(c->Result)) << c->Expr;
}

// An operand that is not a number, or a missing operand, makes the arithmetic built-ins return
// empty text, as in $ADD('x', 1) and $ADD(1). The ROUND rows send halves to the even neighbour:
// 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. TRUNC(1e30) gives empty text, so a result too large
// to truncate yields nothing.
TEST(VelModules, Numbers) {
    // $EQ('1.0', 1) and $NE(' 1', 1) show that text which reads as a number is compared as a
    // number, even with a leading space. $MOD(7.5, 3) gives empty text, so MOD needs whole
    // numbers.
    const Case cases[] = {
        {"$ADD(0.1, 0.2)", "0.3"},
        {"$SUB(1, 0.25)", "0.75"},
        {"$MUL('2', '3')", "6"},
        {"$DIV(1, 4)", "0.25"},
        {"$ADD('x', 1)", ""},
        {"$ADD(1)", ""},
        {"$MOD(7, 3)", "1"},
        {"$MOD(7.5, 3)", ""},
        {"$MOD('$10', 3)", "1"},
        {"$GT(10, 9)", "True"},
        {"$GT('10', '9x')", "False"},
        {"$EQ('1.0', 1)", "True"},
        {"$LE('b', 'A')", "False"},
        {"$NE(' 1', 1)", "False"},
        {"ABS(-2.5)", "2.5"},
        {"ABS(-3)", "3"},
        {"ABS('x')", ""},
        {"MAX(2, 'x')", ""},
        {"MAX(3, 3)", "3"},
        {"MAX(2, 7.5)", "7.5"},
        {"MIN(1, 2)", "1"},
        {"MIN(-1, -2)", "-2"},
        {"ROUND(2.5)", "2"},
        {"ROUND(3.5)", "4"},
        {"ROUND(-2.5)", "-2"},
        {"ROUND(2.6)", "3"},
        {"ROUND('x')", ""},
        {"TRUNC(-3.7)", "-3"},
        {"TRUNC(1e30)", ""},
        {"POWER(2, 10)", "1024"},
        {"POWER(2, 0.5)", "1.4142135623731"},
        {"POWER(2, -1)", "0.5"},
        {"SQRT(16)", "4"},
        {"SQRT(2)", "1.4142135623731"},
        {"SQRT(-1)", "NAN"},
    };
    CheckExprs(std::begin(cases), std::end(cases));
}

// StrLen counts characters, not bytes, so '한글' gives 2. Chr(328) gives 'H' (72), which matches 328
// - 256. Char skips an argument that is not a number. StrCmp returns the code difference: 'a' (97)
// minus 'A' (65) gives 32. StrUpper and StrLower change only ASCII letters, so 'é', 'À' and '한'
// stay as they are.
TEST(VelModules, Text) {
    // StrPos is 1-based and returns 0 when there is no match, for an empty needle, or when the
    // start is past the end. StrMid treats a negative start as a count from the end, and a start
    // of 0 as 1. A negative length takes the characters before the start: from 4 ('d') with -2 it
    // gives 'bc', and -10 stops at the beginning, giving 'abc'.
    const Case cases[] = {
        {"Char(72, 105)", "Hi"},
        {"Chr(328)", "H"},
        {"Char('x', 65)", "A"},
        {"StrLen('한글')", "2"},
        {"StrLen()", "0"},
        {"StrCmp('a', 'b')", "-1"},
        {"StrCmp('abc', 'ab')", "1"},
        {"StrCmp('a', 'A')", "32"},
        {"StrCmp('a')", "0"},
        {"StrUpper('abc한é')", "ABC한é"},
        {"StrLower('ÀBC')", "Àbc"},
        {"StrPos('b', 'abcb')", "2"},
        {"StrPos('b', 'abcb', 3)", "4"},
        {"StrPos('b', 'abcb', 9)", "0"},
        {"StrPos('x', 'abc')", "0"},
        {"StrPos('', 'abc')", "0"},
        {"StrPos('a')", "0"},
        {"StrMid('abcdef', -2)", "ef"},
        {"StrMid('abcdef', 2, 3)", "bcd"},
        {"StrMid('abcdef', 4, -2)", "bc"},
        {"StrMid('abcdef', 4, -10)", "abc"},
        {"StrMid('abcdef', 0, 2)", "ab"},
        {"StrMid('abcdef', 5, 10)", "ef"},
        {"StrMid('abc', 10)", ""},
        {"StrMid('abc')", ""},
        {"StrTrim(Char(9) + ' a b ' + Char(13))", "a b"},
        {"StrLTrim('  a ')", "a "},
        {"StrRTrim('  a ')", "  a"},
        {"StrReplace('aAa', 'a', 'b')", "bAa"},
        {"StrReplace('aAa', 'a', 'b', 'a')", "bAb"},
        {"StrReplace('aAa', 'a', 'b', 'ia')", "bbb"},
        {"StrReplace('aAa', 'A', 'b', 'I')", "bAa"},
        {"StrReplace('abc', '', 'x', 'a')", "abc"},
        {"StrReplace('abc', 'b')", ""},
        {"TokenCount('a,b,c', ',')", "3"},
        {"TokenCount('', ',')", "1"},
        {"TokenCount('a,b', '')", "-1"},
        {"TokenGet('a,b,c', ',', 2)", "b"},
        {"TokenGet('a,b,c', ',', 4)", "a,b,c"},
        {"TokenGet('a,,c', ',;', 2)", ""},
        {"TokenGet('a,b', ',', 'x')", ""},
        {"StrFormat('%d-%s', 7, 'x')", "7-x"},
        {"StrFormat('%5.1f', 3.14159)", "  3.1"},
        {"StrFormat('%d', 'abc')", "2"},
        {"StrFormat('x%s%f', 'a', 'b')", "5"},
        {"StrFormat('100%')", "100%"},
        {"StrFormat('%s and %s', 'a')", "a and %s"},
        {"StrFormat('%05d', 42)", "00042"},
        {"StrFormat('%-05d|', 42)", "42000|"},
        {"StrFormat('%-5d|', 42)", "42   |"},
        {"StrFormat('%.3d', 7)", "007"},
        {"StrFormat('%x', 255)", "FF"},
        {"StrFormat('%5s|%.1s', 'ab', 'xyz')", "   ab|x"},
        {"StrFormat('%f', 2)", "2.00"},
        {"StrFormat('%n', 1234567.891)", "1,234,567.89"},
        {"StrFormat('%e', 1234.5)", "1.23450000000000E+003"},
        {"StrFormat('%g', 0.5)", "0.5"},
        {"StrFormat('%d%%', 5, 6)", "5%"},
        {"StrFormat('%q', 5)", "%q"},
        {"StrFormat()", ""},
    };
    CheckExprs(std::begin(cases), std::end(cases));
}

// A pattern is case-sensitive unless the third argument is True. '.' also matches a line feed, and
// '^' anchors only at the start. RegExReplace takes the same flags as StrReplace. An empty match
// puts the replacement between every character, so 'abc' gives '-a-b-c-'. A replacement can use
// '$1' for group 1.
TEST(VelModules, RegularExpressions) {
    const Case cases[] = {
        {"RegEx('abc', 'B')", "False"},
        {"RegEx('abc', 'B', True)", "True"},
        {"RegEx('abc', '^b')", "False"},
        {"RegEx('a' + Char(10) + 'b', 'a.b')", "True"},
        {"RegEx('abc')", "False"},
        {"RegExReplace('abc', 'x*', '-', 'a')", "-a-b-c-"},
        {"RegExReplace('abc', '', '-', 'a')", "-a-b-c-"},
        {"RegExReplace('abc', '^', '>', 'a')", ">abc"},
        {"RegExReplace('a1b22', '([0-9]+)', '<$1>', 'a')", "a<1>b<22>"},
        {"RegExReplace('a1b22', '[0-9]+', '#')", "a#b22"},
        {"RegExReplace('aAa', 'a', 'x')", "xAa"},
        {"RegExReplace('aAa', 'a', 'x', 'ia')", "xxx"},
        {"RegExReplace('aAa', 'a')", ""},
    };
    CheckExprs(std::begin(cases), std::end(cases));
    // A list handle as fourth argument receives the whole match first, then each group in order.
    EXPECT_EQ(
        RunVel(QStringLiteral("h = ListCreate()\nRegEx('key=value', '(\\w+)=(\\w+)', False, h)\nListJoin(h, '|')")),
        QStringLiteral("key=value|key|value"));
    // A pattern that will not compile stops the script, with an error that names the pattern and
    // the script line (1).
    EXPECT_TRUE(
        RunVel(QStringLiteral("RegEx('abc', '(')")).startsWith(QStringLiteral("ERR:VelScript(1): 정규식 [(] 오류:")));
    // A pattern that backtracks without end has no answer: an error naming it, never "False".
    for (const char* call : {"RegEx(s, '(a+)+$|b')", "RegExReplace(s, '(a+)+$|b', 'x', 'a')"}) {
        const QString out =
            RunVel(QStringLiteral("s = '%1b'\n").arg(QString(25, QLatin1Char('a'))) + QLatin1String(call));
        EXPECT_TRUE(out.startsWith(QStringLiteral("ERR:VelScript(2): 정규식 [(a+)+$|b]"))) << out.toStdString();
    }
}

// Clears the shared object registry before and after each test. Handle numbers then start again at
// 1, and no list from one test is left over for the next.
class VelLists : public ::testing::Test {
protected:
    void SetUp() override { VelObjects::ObjectClearAll(true); }
    void TearDown() override { VelObjects::ObjectClearAll(true); }
};

// Handle numbers are not reused. Closing $list1 and creating again gives $list2, and '+' joins the
// two handles as text.
TEST_F(VelLists, HandlesCountAcrossKindsAndScripts) {
    EXPECT_EQ(RunVel(QStringLiteral("h = ListCreate()\nListClose(h)\nh + ListCreate()")),
              QStringLiteral("$list1$list2"));
    // Objects outlive the script that made them.
    EXPECT_EQ(RunVel(QStringLiteral("ListValid('$list2') + ListValid('$LIST2') + ListValid('$list1')")),
              QStringLiteral("TrueTrueFalse"));
    // Only $list2 is left. Nothing in the scripts above freed it when RunVel returned.
    EXPECT_EQ(VelObjects::ObjectCount(), 1);
    // A second close of the same handle finds nothing and returns False.
    EXPECT_EQ(RunVel(QStringLiteral("ListClose('$list2') + ListClose('$list2')")), QStringLiteral("TrueFalse"));
}

// List indexes are 0-based. With three items, ListGet(h, 5) and ListSet(h, 3, ...) fail, while
// ListInsert at 3, equal to the count, appends. A non-numeric index gives empty text. With an
// unknown handle, calls that return a count or index give -1, boolean calls give False and text
// calls give empty.
TEST_F(VelLists, Operations) {
    // StrSplit splits on single spaces by default and keeps the empty item between two spaces, but
    // it drops a final empty item ('a,b,' gives a;b). ListJoin defaults to CRLF between items.
    // ListSort is case-sensitive by default ('C' before 'a'), and True ignores case.
    // ListAddList(h, h) doubles the list, while the copy made by ListDup stays separate.
    const Case cases[] = {
        {"h = StrSplit('a b c')\nListGet(h, 5) + '|' + ListSet(h, 3, 'x') + '|' + ListJoin(h, ',')", "|False|a,b,c"},
        {"h = StrSplit('a b c')\nListInsert(h, 3, 'x') + '|' + ListJoin(h, ',')", "True|a,b,c,x"},
        {"h = StrSplit('a b c')\nListDelete(h, 3) + ListDelete(h, -1) + ListDelete(h, 0) + ListJoin(h, ',')",
         "FalseFalseTrueb,c"},
        {"h = StrSplit('a b c')\nListSet(h, 1, 'x') + ListGet(h, 1) + ListGet(h, '1x') + ListCount(h)", "Truex3"},
        {"h = ListCreate()\nListAdd(h, 'x') + ',' + ListAdd(h, 'y') + ',' + ListCount(h)", "0,1,2"},
        {"ListAdd('$nope', 'x') + ',' + ListCount('$nope') + ',' + ListInsert('$nope', 0, 'x') + ',' + "
         "ListDelete('$nope', 0)",
         "-1,-1,-1,-1"},
        {"ListClear('$nope') + ListSort('$nope') + ListAddList('$nope', '$nope') + ListGet('$nope', 0) + "
         "ListJoin('$nope')",
         "FalseFalseFalse"},
        {"h = StrSplit('a  b')\nListCount(h) + ':' + ListJoin(h, ',')", "3:a,,b"},
        {"h = StrSplit('a,b,', ',')\nListJoin(h, ';')", "a;b"},
        {"h = StrSplit('')\nListCount(h)", "0"},
        {"h = ListCreate()\nListLoadStr(h, 'a|b||c|', '|') + ListJoin(h, ',')", "a,b,,c"},
        {"h = ListCreate()\nListLoadStr(h, 'x' + Char(13) + Char(10) + 'y' + Char(10)) + ListJoin(h, ',')", "x,y"},
        {"ListLoadStr('$nope', 'a')", "False"},
        {"h = StrSplit('x y')\nListJoin(h)", "x\r\ny"},
        {"h = StrSplit('b C a')\nListSort(h) + ListJoin(h, '')", "TrueCab"},
        {"h = StrSplit('b C a')\nListSort(h, True) + ListJoin(h, '')", "TrueabC"},
        {"h = StrSplit('a b')\nd = ListDup(h)\nListAdd(d, 'c')\nListAddList(h, h) + ListJoin(h, '') + ListJoin(d, '')",
         "Trueabababc"},
        {"ListDup('$nope')", ""},
        {"h = StrSplit('1 2 3')\ns = 0\nFOREACH x IN h\ns = s + x\nEND\ns", "6"},
    };
    CheckExprs(std::begin(cases), std::end(cases));
}

// An empty object kind, used only to register a registry entry that is not a list.
class TOtherObject : public TVelObject {};

TEST_F(VelLists, AHandleOfAnotherKindStopsTheScript) {
    const QString h = VelObjects::ObjectCreate(QStringLiteral("$sami"), std::make_unique<TOtherObject>());
    EXPECT_EQ(h, QStringLiteral("$sami1"));
    EXPECT_EQ(RunVel(QStringLiteral("ListValid('$sami1')")), QStringLiteral("True"));
    EXPECT_EQ(RunVel(QStringLiteral("x = 1\nListCount('$sami1')")),
              QStringLiteral("ERR:VelScript(2): '$sami1' 은(는) 리스트가 아닙니다 (잘못된 개체 형식)"));
    EXPECT_EQ(RunVel(QStringLiteral("ListClose('$sami1')")), QStringLiteral("True"));
}

// Each test gets its own temporary folder, which QTemporaryDir deletes when the fixture is
// destroyed.
class VelFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString P(const QString& name) const { return dir.filePath(name); }
    // Replaces every '@' in the script with the temporary folder path plus '/', so '@u.txt'
    // becomes an absolute path. Any other '@' in the script is replaced too.
    QString Run(QString src) const { return RunVel(src.replace(QStringLiteral("@"), dir.path() + QLatin1Char('/'))); }
    // Reads the raw bytes of a file. A file that cannot be opened gives an empty array.
    static QByteArray Bytes(const QString& f) {
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// The default, 'unicode' and 'ANSI' encodings each write their own byte layout, with CRLF after
// every line, including the last. Loading each file back must give the same two items, so FileLoad
// and ListLoadFile detect the encoding themselves.
TEST_F(VelFiles, SaveLoadInEveryEncoding) {
    EXPECT_EQ(Run(QStringLiteral("h = StrSplit('가 b')\nFileSave('@u.txt', h) + FileSave('@w.txt', h, 'unicode') + "
                                 "FileSave('@a.txt', h, 'ANSI')")),
              QStringLiteral("TrueTrueTrue"));
    EXPECT_EQ(Bytes(P("u.txt")), QByteArray("\xEF\xBB\xBF\xEA\xB0\x80\r\nb\r\n"));
    EXPECT_EQ(Bytes(P("w.txt")), QByteArray("\xFF\xFE\x00\xAC\r\x00\n\x00"
                                            "b\x00\r\x00\n\x00",
                                            14));
    EXPECT_EQ(Bytes(P("a.txt")), QByteArray("\xB0\xA1\r\nb\r\n"));
    for (const char* f : {"u.txt", "w.txt", "a.txt"})
        EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\nFileLoad('@%1', h) + ListJoin(h, ',') + ListLoadFile(h, '@%1')")
                          .arg(QLatin1String(f))),
                  QStringLiteral("True가,bTrue"));
    // FileSize accepts a wildcard, returns -1 when nothing matches and False with no argument.
    EXPECT_EQ(Run(QStringLiteral(
                  "FileSize('@u.txt') + ',' + FileSize('@*.txt') + ',' + FileSize('@none') + ',' + FileSize()")),
              QStringLiteral("11,7,-1,False"));
    // A missing folder, a missing file and an unknown list handle each make the call return False.
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\nFileSave('@nodir/x.txt', h) + FileLoad('@none.txt', h) + "
                                 "FileSave('@u.txt', '$nope')")),
              QStringLiteral("FalseFalseFalse"));
    // A character the ANSI code page cannot hold stops the script instead of being written as "?".
    EXPECT_TRUE(Run(QStringLiteral("h = StrSplit('😀')\nFileSave('@e.txt', h, 'ansi')"))
                    .startsWith(QLatin1String("ERR:VelScript(2): ")));
    // The failed save leaves no file behind.
    EXPECT_FALSE(QFile::exists(P("e.txt")));
}

// A read-only file is refused for every user, also the superuser (who may write anything); the file stays.
TEST_F(VelFiles, SaveRefusesAReadOnlyFile) {
    // Two rounds: first the owner may only read, then everyone may read and the owner may also
    // execute. Neither gives write permission.
    for (const QFileDevice::Permissions perms :
         {QFileDevice::Permissions(QFileDevice::ReadOwner),
          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOwner}) {
        // Recreates the file each round, since the end of the previous round removed it.
        ASSERT_EQ(Run(QStringLiteral("h = StrSplit('old')\nFileSave('@ro.txt', h)")), QStringLiteral("True"));
        const QByteArray before = Bytes(P("ro.txt"));
        ASSERT_TRUE(QFile::setPermissions(P("ro.txt"), perms));
        EXPECT_EQ(Run(QStringLiteral("h = StrSplit('new')\nFileSave('@ro.txt', h)")), QStringLiteral("False"));
        EXPECT_EQ(Bytes(P("ro.txt")), before);
        // The User bits report access for whoever runs the test, so they are masked out.
        // Everything else must be exactly as set, so the refused save did not change permissions.
        const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        EXPECT_EQ(QFile::permissions(P("ro.txt")) & ~user, perms);
        // Gives write permission back so the remove succeeds and the next round can create the
        // file again.
        QFile::setPermissions(P("ro.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(P("ro.txt"));
    }
}

// Files written on Linux are UTF-8 without a mark: FileLoad reads them as such.
TEST_F(VelFiles, LoadReadsUtf8WithoutAMark) {
    QFile f(P("plain.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes UTF-8 bytes with a bare LF, and nothing before the text.
    f.write(QStringLiteral("굴림\n똠").toUtf8());
    f.close();
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\nFileLoad('@plain.txt', h) + ListJoin(h, ',')")),
              QStringLiteral("True굴림,똠"));
}

TEST_F(VelFiles, FoldersAndNames) {
    // The rows run in order on one folder, and later rows rely on files made by earlier ones.
    // DirCreate fails on an existing folder and on missing parents. FileList sorts its names,
    // keeps only folders with 'D' and only files with 'f', and matches patterns without regard to
    // case. On a missing folder it leaves the list untouched.
    const Case cases[] = {
        {"DirExists('@') + DirCreate('@sub') + DirCreate('@sub') + DirExists('@sub')", "TrueTrueFalseTrue"},
        {"DirCreate('@a/b/c')", "False"},
        {"h = StrSplit('x')\nFileSave('@sub/f.vel', h) + FileSave('@g.txt', h)", "TrueTrue"},
        {"h = ListCreate()\nFileList('@', '*', h) + ListJoin(h, ',')", "Trueg.txt,sub"},
        {"h = ListCreate()\nFileList('@', '*.*', h, 'D') + ListJoin(h, ',')", "Truesub"},
        {"h = ListCreate()\nFileList('@', '*.TXT', h, 'f') + ListJoin(h, ',')", "Trueg.txt"},
        {"h = StrSplit('keep')\nFileList('@nodir', '*', h) + ListJoin(h, ',')", "Falsekeep"},
        {"h = ListCreate()\nFileList('@', '*.none', h) + ListCount(h)", "False0"},
        {"h = StrSplit('z')\nFileSave('@a[1].txt', h) + FileSize('@a[1].txt') + FileSize('@a[1]*')", "True66"},
        {"h = ListCreate()\nFileList('@', '?[1].*', h) + ListJoin(h, ',') + FileDelete('@a[1].txt')",
         "Truea[1].txtTrue"},
        {"DirDelete('@sub') + FileDelete('@sub/f.vel') + DirDelete('@sub') + DirExists('@sub')", "FalseTrueTrueFalse"},
        {"FileRename('@g.txt', '@h.txt') + FileExists('@g.txt') + FileExists('@h.txt')", "TrueFalseTrue"},
        {"h = StrSplit('y')\nFileSave('@i.txt', h) + FileRename('@h.txt', '@i.txt') + FileExists('@h.txt')",
         "TrueFalseTrue"},
        {"FileDelete('@h.txt') + FileDelete('@h.txt') + FileExists('@')", "TrueFalseFalse"},
        {"FileExtractPath('/a/b.c/d.txt') + '|' + FileExtractName('/a/b.c/d.txt') + '|' + "
         "FileExtractExt('/a/b.c/d.txt')",
         "/a/b.c/|d.txt|.txt"},
        {"FileExtractExt('/a/b.c/d') + '|' + FileExtractName('d') + '|' + FileExtractPath('d')", "|d|"},
        {"FileChangeExt('/a/d.txt', '.smi') + '|' + FileChangeExt('/a.b/d', '.smi')", "/a/d.smi|/a.b/d.smi"},
    };
    // A plain loop instead of CheckExprs, because each script needs Run to put in the folder path.
    for (const Case& c : cases) EXPECT_EQ(Run(QString::fromUtf8(c.Expr)), QString::fromUtf8(c.Result)) << c.Expr;
}

TEST_F(VelFiles, IncludeChainsStopAtTheCallLimits) {
    // f0.vel includes f1.vel, which includes f2.vel ...; the last one returns a value.
    const auto chain = [&](int files) {
        // File i includes file i + 1 by bare name, and the last file sets x = 7. With 12 files,
        // f0.vel to f11.vel are written.
        for (int i = 0; i < files; ++i) {
            QFile f(P(QStringLiteral("f%1.vel").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(i + 1 < files ? QStringLiteral("INCLUDE f%1.vel\n").arg(i + 1).toUtf8() : QByteArray("x = 7\n"));
        }
    };
    // Loads f0.vel on a thread with the given stack; the error text, or "ok".
    const QString first = P(QStringLiteral("f0.vel"));
    // A pthread is used because std::thread cannot set a stack size. The limit must hold even on a
    // small stack.
    const auto load = [&](int maxDepth, std::size_t stack) {
        QString out;
        std::function<void()> work = [&] {
            TVelScriptOptions o;
            o.MaxCallDepth = maxDepth;
            try {
                TVelScript s(o);
                s.LoadFromFile(first);
                out = QStringLiteral("ok");
            } catch (const ECalvettaError& e) {
                out = e.Message;
            }
        };
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stack);
        pthread_t t;
        // A lambda with no captures converts to the plain function pointer pthread_create needs.
        // The work object travels through the void* argument.
        const auto body = [](void* w) -> void* {
            (*static_cast<std::function<void()>*>(w))();
            return nullptr;
        };
        EXPECT_EQ(pthread_create(&t, &attr, body, &work), 0);
        // The join must finish before returning: work and out live on this frame and the thread
        // uses them by reference.
        pthread_join(t, nullptr);
        pthread_attr_destroy(&attr);
        return out;
    };
    chain(12);
    // A chain of 12 files fits under a depth limit of 20 on an 8 MiB stack (8 << 20 bytes).
    EXPECT_EQ(load(20, 8 << 20), QStringLiteral("ok"));
    // With a limit of 10, f0.vel counts as the first file, so including f10.vel, the eleventh, is
    // the step that goes over.
    EXPECT_TRUE(
        load(10, 8 << 20).endsWith(QStringLiteral("INCLUDE: 파일 포함이 너무 깊습니다: 'f10.vel' (10단계 초과)")));
    // A long chain with no depth limit to speak of ends at the stack guard, not with a crash.
    chain(6000);
    // Here the depth limit is 1,000,000, so on a 1 MiB stack (1 << 20) the 6000-file chain must
    // stop with the same include-depth message.
    const QString deep = load(1'000'000, 1 << 20);
    EXPECT_TRUE(deep.contains(QStringLiteral("INCLUDE: 파일 포함이 너무 깊습니다"))) << deep.toStdString();
}

TEST_F(VelFiles, IncludeLoadsFunctionsAndNamesTheFileInMessages) {
    // An ASSERT inside this lambda returns only from the lambda, not from the test.
    auto write = [&](const char* name, const char* text) {
        QFile f(P(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("lib.vel", "FUNCTION twice\nRETURN $1 * 2\nEND\nlibVar = 5\n");
    write("main.vel", "INCLUDE 'lib.vel'\nRETURN twice(libVar)\n");
    write("bad.vel", "x = 1\nEND\n");
    write("usebad.vel", "y = 1\nINCLUDE \"bad.vel\"\n");
    write("loop.vel", "INCLUDE loop.vel\n");
    // The last line ends with a '\' continuation and CRLF, with no line after it to continue onto.
    write("cont.vel", "x = 1 + \\\r\n");
    {
        TVelScript s;
        s.LoadFromFile(P("main.vel"));
        // Name is the bare file name. CurrPath is the file's folder with a trailing '/'.
        EXPECT_EQ(s.Name(), QStringLiteral("main.vel"));
        EXPECT_EQ(s.CurrPath(), dir.path() + QLatin1Char('/'));
        // twice(libVar) is 5 * 2. The function and the variable both came from lib.vel.
        EXPECT_EQ(s.Execute(), QStringLiteral("10"));
    }
    // Returns the load error text, or empty text if the load succeeded.
    const auto loadError = [&](const QString& file) {
        try {
            TVelScript s;
            s.LoadFromFile(file);
        } catch (const EVelScriptError& e) {
            return e.Message;
        }
        return QString();
    };
    // An error inside an included file names the chain of files and the line within the included
    // one.
    EXPECT_EQ(loadError(P("usebad.vel")),
              QStringLiteral("usebad.vel - bad.vel(2): END: 일치하는 문이 존재하지 않습니다"));
    // A file that includes itself is refused as a cycle rather than running into the depth limit.
    EXPECT_EQ(loadError(P("loop.vel")),
              QStringLiteral("loop.vel(1): INCLUDE: 'loop.vel' 파일을 순환하여 포함할 수 없습니다"));
    EXPECT_EQ(loadError(P("cont.vel")),
              QStringLiteral("cont.vel(1): '\\' 연산자 사용 오류: 마지막 줄에 사용되었습니다."));
    EXPECT_EQ(loadError(P("none.vel")), QStringLiteral("LoadFromFile : File(%1) not found").arg(P("none.vel")));
    // From a text, INCLUDE resolves against the folder given.
    TVelScript t;
    t.LoadFromString(QStringLiteral("INCLUDE lib.vel\ntwice(4)"), dir.path());
    EXPECT_EQ(t.Execute(), QStringLiteral("8"));
    // Without a folder, the process's current folder.
    const QString before = QDir::currentPath();
    // The folder is switched only around LoadFromString. Execute still works after switching back,
    // so the include is read while loading.
    QDir::setCurrent(dir.path());
    TVelScript u;
    u.LoadFromString(QStringLiteral("INCLUDE 'lib.vel'\ntwice(5)"));
    QDir::setCurrent(before);
    EXPECT_EQ(u.Execute(), QStringLiteral("10"));
    // A sandbox without file access refuses it.
    TVelScriptOptions o;
    // Groups = 0 turns off the module groups. FileExists, ShellExecute and MSGBOX all add nothing,
    // and only StrLen('ab') gives its 2.
    o.Groups = 0;
    EXPECT_EQ(RunVel(QStringLiteral("INCLUDE lib.vel"), {}, o),
              QStringLiteral("ERR:VelScript(1): INCLUDE: 파일을 사용할 수 없는 환경입니다"));
    EXPECT_EQ(RunVel(QStringLiteral("FileExists('/') + ShellExecute('true') + MSGBOX('x') + StrLen('ab')"), {}, o),
              QStringLiteral("2"));
}

// With the wait arguments set, ShellExecute returns a nonzero exit code (3) and empty text for 0.
// With no arguments it returns False. Sleep gives empty text for a negative or missing time, but
// text that is not an integer stops the script.
TEST(VelPrograms, ShellExecuteAndSleep) {
    const Case cases[] = {
        {"ShellExecute('sh', 'open', '-c \"exit 3\"', '', 1, 1)", "3"},
        {"ShellExecute('sh', 'open', '-c \"exit 0\"')", ""},
        {"ShellExecute('true', 'open', '', '', True, False)", ""},
        {"ShellExecute()", "False"},
        {"Sleep(5)", "True"},
        {"Sleep(-1)", ""},
        {"Sleep()", ""},
        {"Sleep('x')", "ERR:VelScript(1): 'x' 은(는) 올바른 정수 값이 아닙니다"},
    };
    CheckExprs(std::begin(cases), std::end(cases));
    QTemporaryDir dir;
    // The fourth argument sets the program's working folder, and pwd writes that folder into
    // out.txt there.
    EXPECT_EQ(RunVel(QStringLiteral("ShellExecute('sh', 'open', '-c \"pwd > out.txt\"', '%1')").arg(dir.path())),
              QString());
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Compared with the canonical path, so links in the temporary path do not change the result.
    EXPECT_EQ(out.readAll().trimmed(), QDir(dir.path()).canonicalPath().toUtf8());
}

// Answers every box with a fixed button and records what was asked.
class TFakeUI : public IMessageUI {
public:
    // Defaults to No, so each box in the dialog table reports NO.
    int Answer = idNo;
    QStringList Asked;
    // Records each request as "text/layout/kind" and gives back the fixed Answer.
    int ShowBox(const QString& text, int layout, int kind) override {
        Asked << QStringLiteral("%1/%2/%3").arg(text).arg(layout).arg(kind);
        return Answer;
    }
    // Records the caption, prompt and default, then overwrites the value with "typed" and reports
    // OK.
    bool Prompt(const QString& caption, const QString& prompt, QString& value) override {
        Asked << caption + QLatin1Char('/') + prompt + QLatin1Char('/') + value;
        value = QStringLiteral("typed");
        return true;
    }
};

// SelectDirectory echoes its caption. SelectFiles returns the filter for one file and two names,
// one in quotes, for many. IsTerminating is always false, so no script is cut short.
class TFakeHost : public IVelHost {
public:
    QStringList Shown;
    QString SelectDirectory(const QString& c) override { return QStringLiteral("/dir-for-") + c; }
    QStringList SelectFiles(const QString&, const QString& filter, bool multi) override {
        return multi ? QStringList{QStringLiteral("\"a\""), QStringLiteral("b")} : QStringList{filter};
    }
    void ShowList(const QStringList& lines) override { Shown = lines; }
    void ProcessEvents() override {}
    bool IsTerminating() override { return false; }
};

// Installs both fakes as process-wide defaults. They live on this stack, so they are reset to
// nullptr before the test ends.
TEST(VelDialogs, BoxesGoThroughTheMessageInterface) {
    TFakeUI ui;
    SetMessageUI(&ui);
    TFakeHost host;
    SetDefaultVelHost(&host);
    // Icon and button names are matched without regard to case ('mb_warning'). An unknown icon
    // such as 'other' still shows a box. SelectFileBox without a filter uses 'all files
    // (*.*)|*.*'. SelectMultiFileBox joins the names with ';' and drops the quotes.
    const Case cases[] = {
        {"MSGBOX('q', 'MB_QUESTION', 'MB_YESNO')", "NO"},
        {"MESSAGEBOX('w', 'mb_warning', 'MB_OKCANCEL')", "NO"},
        {"MSGBOX('e', 'MB_ERROR', 'MB_YESNOCANCEL')", "NO"},
        {"MSGBOX('i', 'other', 'MB_YES')", "NO"},
        {"INPUTBOX('prompt', 'def')", "typed"},
        {"SelectDirBox('c')", "/dir-for-c"},
        {"SelectFileBox('t')", "all files (*.*)|*.*"},
        {"SelectFileBox('t', 'subs|*.smi')", "subs|*.smi"},
        {"SelectMultiFileBox('t')", "a;b"},
        {"ShowListBox(StrSplit('x y')) + ShowListBox('$nope') + ShowListBox()", "TrueFalseFalse"},
    };
    CheckExprs(std::begin(cases), std::end(cases));
    // One entry per box or prompt, in call order. 'Calvetta' is the caption INPUTBOX used when
    // none was given.
    EXPECT_EQ(ui.Asked, (QStringList{"q/3/3", "w/12/0", "e/11/1", "i/4/2", "Calvetta/prompt/def"}));
    EXPECT_EQ(host.Shown, (QStringList{"x", "y"}));
    // An answer code that matches no known button gives UNKNOWN.
    ui.Answer = 42;
    EXPECT_EQ(RunVel(QStringLiteral("MSGBOX('x')")), QStringLiteral("UNKNOWN"));
    SetDefaultVelHost(nullptr);
    SetMessageUI(nullptr);
    // Headless, nobody answers: the box takes its first button.
    EXPECT_EQ(RunVel(QStringLiteral("MSGBOX('headless', 'MB_QUESTION', 'MB_YESNO')")), QStringLiteral("YES"));
    // A headless INPUTBOX returns empty text.
    EXPECT_EQ(RunVel(QStringLiteral("INPUTBOX('p', 'd')")), QString());
}

TEST(VelModules, ExistsModule) {
    // ExistsModule matches built-ins and user functions without regard to case. It gives False
    // with no argument and for '$calvetta'.
    EXPECT_EQ(RunVel(QStringLiteral("FUNCTION mine\nEND\nExistsModule('strlen') + ExistsModule('MINE') + "
                                    "ExistsModule('nope') + ExistsModule() + ExistsModule('$calvetta')")),
              QStringLiteral("TrueTrueFalseFalseFalse"));
}

}  // namespace
