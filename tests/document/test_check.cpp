// The check report: findings per section, numbering, summary and tidying.
#include <gtest/gtest.h>

#include "DocTestUtil.h"

namespace {

// Eleven header lines that declare the classes KRCC and ENCC, so the first body line is 12. kOne
// drops the ENCC rule, which puts the first body line at 11. kNone drops both class rules, which
// puts it at 10.
const QString kTwo = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n.KRCC {Name:Korean;}\r\n"
    ".ENCC {Name:English;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
// QString(kTwo) makes a copy, so replace changes only that copy and kTwo keeps both rules. kNone
// is built the same way from kOne.
const QString kOne = QString(kTwo).replace(QStringLiteral(".ENCC {Name:English;}\r\n"), QString());
const QString kNone = QString(kOne).replace(QStringLiteral(".KRCC {Name:Korean;}\r\n"), QString());

// Loads without options and renumbers before CheckSMI. CheckSMI then takes the short and long
// interval limits in ms and the maximum characters per line. The report comes back as one entry
// per line.
QStringList Report(const QString& text, int shortInterval = 800, int largeInterval = 8000, int maxChar = 50) {
    TSAMIFile doc;
    doc.LoadSAMI(text, loNone);
    doc.Renumber();
    TStrList msg;
    doc.CheckSMI(msg, shortInterval, largeInterval, maxChar);
    return msg.ToStringList();
}

// The count lines of the report in order.
QStringList Counts(const QStringList& r) {
    // Count lines start with the seven-character prefix "   --> ", which mid(7) removes: "   -->
    // 확인 사항 2 개 발견" becomes "확인 사항 2 개 발견".
    QStringList out;
    for (const QString& l : r)
        if (l.startsWith(QStringLiteral("   --> "))) out << l.mid(7);
    return out;
}

// Keeps whole finding lines, prefix included, so expectations compare the full text with its
// five-digit line number.
QStringList Findings(const QStringList& r) {
    QStringList out;
    for (const QString& l : r)
        if (l.startsWith(QStringLiteral("   (LINE:"))) out << l;
    return out;
}

TEST(CheckSMI, OrderAndDurations) {
    const QStringList r =
        Report(kOne + QStringLiteral("<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=3000><P Class=KRCC>b\r\n"
                                     "<SYNC Start=2000><P Class=KRCC>c\r\n<SYNC Start=-500><P Class=KRCC>d\r\n"
                                     "<SYNC Start=9000><P Class=KRCC>e\r\n"));
    const QStringList f = Findings(r);
    // Streaming the findings into the failure message shows the whole list when the expected line
    // is missing.
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00013)  : 3000 -> 2000")))
        << f.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00014) 음수싱크 - ")));
    // The negative sync is not the reference for the next one: 9000 is compared with 2000.
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00013)  : 3000 -> 2000 = -1000 ms")));
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00014)  : 2000 -> -500 = -2500 ms")));
    // The first three count lines are those of sections 1 to 3 in order. Section 2 prints its line
    // even with 0 findings.
    EXPECT_EQ(Counts(r).mid(0, 3), (QStringList{"확인 사항 2 개 발견", "확인 사항 0 개 발견", "확인 사항 3 개 발견"}));
}

// Both limits count as reportable: a gap of exactly 800 or 8000 ms is reported, while 801 and 7999
// are not.
TEST(CheckSMI, DurationLimitsAreInclusive) {
    struct Case {
        int d;
        bool reported;
    };
    const Case cases[] = {{800, true}, {801, false}, {7999, false}, {8000, true}};
    for (const Case& c : cases) {
        const QStringList r =
            Report(kOne + QStringLiteral("<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n")
                              .arg(1000 + c.d));
        // Index 2 is the count line of section 3, the interval check.
        EXPECT_EQ(Counts(r)[2],
                  c.reported ? QStringLiteral("확인 사항 1 개 발견") : QStringLiteral("확인 사항 0 개 발견"))
            << c.d;
    }
}

TEST(CheckSMI, SeveralParagraphsAndRepeatedClears) {
    const QStringList r = Report(
        kTwo +
        QStringLiteral(
            "<SYNC Start=1000><P Class=KRCC>a\r\n<P>b\r\n<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n<P "
            "Class=ENCC>&nbsp;\r\n"
            "<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n<SYNC Start=7000><P Class=KRCC>c\r\n"));
    const QStringList f = Findings(r);
    // Both paragraphs of one sync are listed under the sync's first line.
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00012) 2개 발견(00012, 00013) - ")))
        << f.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00016)  : 3000 -> 5000")));
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00017)  : 3000 -> 5000")));
    // Section 4 shows one count line for empty syncs and one per language; the total counts all.
    const QStringList c = Counts(r);
    ASSERT_GE(c.size(), 9);
    EXPECT_EQ(c[6], QStringLiteral("확인 사항 0 개 발견"));  // empty syncs
    EXPECT_EQ(c[7], QStringLiteral("확인 사항 1 개 발견"));  // KRCC repeated clear
    EXPECT_EQ(c[8], QStringLiteral("확인 사항 1 개 발견"));  // ENCC repeated clear
    EXPECT_TRUE(r.contains(QStringLiteral("   ☞ KRCC 언어 체크")));
}

TEST(CheckSMI, LineLengthAndBrackets) {
    const QString a30(30, QLatin1Char('a')), a50(50, QLatin1Char('b'));
    const QStringList r = Report(kOne + QStringLiteral("<SYNC Start=1000><P Class=KRCC>%1<br>%1\r\n"
                                                       "<SYNC Start=3000><P Class=KRCC>%2<br>x\r\n"
                                                       "<SYNC Start=5000><P Class=KRCC>%1<br/>%1\r\n"
                                                       "<SYNC Start=7000><P Class=KRCC>  a >\r\nb\r\n")
                                            .arg(a30, a50));
    const QStringList f = Findings(r);
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00012)  : ") + a50)) << f.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00013)  : ") + a30 + a30));
    EXPECT_TRUE(f.contains(QStringLiteral("   (LINE:00014) a >b")));
    // The title shows the limit and half of it for Korean: 50 gives 25.
    EXPECT_TRUE(r.contains(QStringLiteral("5. 한라인 최대 문자 초과 검사 (영문 50 자, 한글 25 자 이상)")));
}

TEST(CheckSMI, NoClassesAndLayout) {
    const QStringList r =
        Report(kNone + QStringLiteral("<SYNC Start=1000><P>a\r\n<SYNC Start=2000>\r\n<SYNC Start=3000><P>&nbsp;\r\n"));
    ASSERT_GE(r.size(), 10);
    EXPECT_TRUE(r[0].startsWith(QStringLiteral("------------- Calvetta 자막 검증 결과 (")));
    EXPECT_TRUE(r.contains(QStringLiteral("※ 언어 클래스가 존재하지 않음, 모든 싱크라인을 하나의 클래스로 취급함")));
    EXPECT_FALSE(r.join(QLatin1Char('\n')).contains(QStringLiteral("언어 체크")));
    EXPECT_TRUE(r.contains(QStringLiteral("   ☞  언어 지우기 반복 체크")));
    EXPECT_TRUE(r.contains(QStringLiteral("   (LINE:00011) 공백 싱크: <P 태그 없음 - ")));
    // The summary stands just before the notice about missing classes.
    int summary = -1;
    // Stops at the first line with the summary prefix. If there is none, summary stays -1 and the
    // index checks below fail.
    for (int i = 0; i < r.size() && summary < 0; ++i)
        if (r[i].startsWith(QStringLiteral("※ 검증 결과 요약"))) summary = i;
    const int notice = static_cast<int>(
        r.indexOf(QStringLiteral("※ 언어 클래스가 존재하지 않음, 모든 싱크라인을 하나의 클래스로 취급함")));
    EXPECT_EQ(summary + 4, notice);
    EXPECT_EQ(r[summary + 2],
              QStringLiteral("------------------------------- 상세 내역 -------------------------------"));
    EXPECT_EQ(r.last(), QStringLiteral("---------------------------------- END ----------------------------------"));
    // Tidying: no two empty report lines follow each other.
    for (int i = 1; i < r.size(); ++i) EXPECT_FALSE(r[i].isEmpty() && r[i - 1].isEmpty()) << i;
    // Three SYNC tags but two <P> tags, since the sync at 2000 has none.
    EXPECT_TRUE(r.contains(QStringLiteral("  - 전체     싱크태그 수: 00003 개 / <P ..> 태그 수 : 00002 개 ")));
}

TEST(CheckSMI, StatisticsAndSummaryTotal) {
    const QStringList r = Report(kTwo + QStringLiteral("<SYNC Start=1000><P Class=KRCC>a\r\n<P Class=JPCC>j\r\n"
                                                       "<SYNC Start=1100><P>x\r\n<SYNC Start=900><P Class=ENCC>e\r\n"));
    EXPECT_TRUE(r.contains(QStringLiteral("  - 언어 클래스(Header Lang Class) 수: 2")));
    EXPECT_TRUE(r.contains(QStringLiteral("  - KRCC     싱크태그 수: 00002 개 / <P ..> 태그 수 : 00002 개 ")));
    EXPECT_TRUE(r.contains(QStringLiteral("  - ENCC     싱크태그 수: 00002 개 / <P ..> 태그 수 : 00002 개 ")));
    EXPECT_TRUE(r.contains(QStringLiteral("  - 정의안된 싱크태그 수: 00001 개 / <P ..> 태그 수 : 00001 개 ")));
    EXPECT_TRUE(r.contains(QStringLiteral("    : 해당 라인 (LINE:00013)")));
    int sum = 0;
    // The third space-separated word of "확인 사항 N 개 발견" is N. The summary must state the sum over
    // every count line.
    for (const QString& c : Counts(r)) sum += c.section(QLatin1Char(' '), 2, 2).toInt();
    EXPECT_TRUE(r.contains(QStringLiteral("※ 검증 결과 요약 : 6가지 검사에서 확인 사항 %1 개 발견").arg(sum)));
    const int summary =
        static_cast<int>(r.indexOf(QStringLiteral("※ 검증 결과 요약 : 6가지 검사에서 확인 사항 %1 개 발견").arg(sum)));
    // The heading of section 1 comes four lines after the summary.
    EXPECT_EQ(r[summary + 4], QStringLiteral("1. 앞싱크가 뒷싱크보다 일찍 나오는 구간 검사"));
}

}  // namespace
