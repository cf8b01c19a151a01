// A bilingual document for the spelling benchmarks: every sync a Korean and an English paragraph, a few words in
// each misspelt, sentences taken in turn from small pools as captions repeat their words.
#pragma once

#include <QString>
#include <QStringList>

// The body of n syncs with their clearing syncs (no head, no <BODY>), starting at FirstMs.
inline QString SpellSamiBody(int n, int firstMs = 0) {
    static const QStringList korean = {
        QStringLiteral("어디 가세요 학꾜에 가요"),     QStringLiteral("오늘은 날씨가 좋네요<br>산책하러 갈까요"),
        QStringLiteral("그 사람이 누군지 알아요?"),    QStringLiteral("빨리 와요 늦었어요"),
        QStringLiteral("이건 정말 맛있는 음싹이에요"), QStringLiteral("내일 다시 만나요"),
        QStringLiteral("왜 그렇게 생각하는데요?"),     QStringLiteral("문을 닫아 주세요"),
        QStringLiteral("우리가 이길 수 있을까"),       QStringLiteral("그럼 안녕히 계세요"),
        QStringLiteral("이 컴퓨터는 너무 느려요"),     QStringLiteral("전화 좀 받아요<br>계속 울리잖아요"),
    };
    static const QStringList english = {
        QStringLiteral("The weathr is nice today"),     QStringLiteral("Where are you going?"),
        QStringLiteral("I don't know what you mean"),   QStringLiteral("Come back here<br>right now"),
        QStringLiteral("This is definately the place"), QStringLiteral("See you tomorrow"),
        QStringLiteral("Why would you think that?"),    QStringLiteral("Please close the door"),
        QStringLiteral("We can still win this"),        QStringLiteral("Goodbye, take care"),
        QStringLiteral("This computer is so slow"),     QStringLiteral("Answer the phone<br>it keeps ringing"),
        QStringLiteral("I recieved your letter"),
    };
    QString s;
    s.reserve(n * 200);
    for (int i = 0; i < n; ++i) {
        const int t = firstMs + i * 2000;
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2\r\n<P Class=ENCC>\r\n%3\r\n")
                 .arg(t)
                 .arg(korean[i % korean.size()], english[i % english.size()]);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n").arg(t + 1500);
    }
    return s;
}

inline const QString kSpellSamiHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {text-align:center;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n-->\r\n"
    "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
