// The new-version notice: placement, plain texts, the link that may be opened, the shortened link,
// and the fading that waits for the user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "tools/fUpdateNotify.h"

namespace {

// The four fields of a server line; only the link changes between tests.
QStringList Fields(const QString& link) { return {"Calvetta", "2.60", "20110301", link}; }

// Runs the pending deleteLater requests now, so a QPointer can show whether the form freed itself.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(UpdateNotify, StaysWhileTheUserIsAwayThenFadesAndCloses) {
    // QPointer becomes null when the form frees itself on closing, whereas a plain pointer would
    // be left dangling.
    QPointer<TFormUpdateNotify> form = new TFormUpdateNotify(Fields("http://127.0.0.1/"));
    qint64 idle = 5000;
    // Replacing IdleMs lets the test decide how long the user has been away.
    form->IdleMs = [&idle] { return idle; };
    form->show();
    // With 5000 ms idle, the ticks leave the count at 0 and the window fully opaque.
    for (int i = 0; i < 5; ++i) form->CountdownTick();
    EXPECT_EQ(form->Count(), 0);
    EXPECT_EQ(form->windowOpacity(), 1.0);
    idle = -1;  // the system cannot tell: counts as away
    form->CountdownTick();
    EXPECT_EQ(form->Count(), 0);
    idle = 300;  // input within the last second
    form->CountdownTick();
    EXPECT_EQ(form->Count(), 1);
    // Once the count has started, ticks come every 100 ms.
    EXPECT_EQ(form->Interval(), 100);
    struct Step {
        int count;
        int alpha;
    } steps[] = {{20, 255}, {21, 251}, {22, 247}, {45, 155}, {70, 55}};
    for (const Step& s : steps) {
        while (form->Count() < s.count) form->CountdownTick();
        EXPECT_NEAR(form->windowOpacity(), s.alpha / 255.0, 0.01) << s.count;
    }
    EXPECT_TRUE(form->isVisible());
    // One more tick past 70 closes the form.
    form->CountdownTick();
    FlushDeletes();
    EXPECT_TRUE(form.isNull()) << "closed and freed after the count passes 70";
}

TEST(UpdateNotify, OnlyWebLinksAreOfferedAndOpened) {
    // Only http and https links that name a host are offered, with the scheme in any case; every
    // other case leaves the link text empty.
    struct Case {
        const char* link;
        bool offered;
    } cases[] = {
        {"http://127.0.0.1/calvetta/download", true},
        {"HTTPS://127.0.0.1/dl?v=2.60&x=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://127.0.0.1/calvetta.tar", false},
        {"/usr/bin/xterm", false},
        {"-e", false},
        {"http://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        TFormUpdateNotify form(Fields(QString::fromUtf8(c.link)));
        QList<QUrl> opened;
        form.OpenUrl = [&opened](const QUrl& u) { opened << u; };
        form.show();
        // The click goes through OpenUrl, so no browser starts during the test.
        QTest::mouseClick(&form, Qt::LeftButton, {}, form.LinkLabel()->geometry().center());
        EXPECT_EQ(opened.size(), c.offered ? 1 : 0) << c.link;
        if (c.offered) {
            // Compared in lower case, since the scheme may come back lowered.
            EXPECT_EQ(opened.value(0).toString(QUrl::FullyEncoded).toLower(), QString::fromUtf8(c.link).toLower());
            EXPECT_EQ(form.LinkLabel()->cursor().shape(), Qt::PointingHandCursor);
        } else {
            EXPECT_TRUE(form.LinkLabel()->text().isEmpty()) << c.link;
        }
    }
}

TEST(UpdateNotify, TextsFromTheServerAreNeverMarkup) {
    TFormUpdateNotify form({"Calvetta", "<b>2.60</b><img src=x>", "20110301", "http://127.0.0.1/<i>x</i>"});
    EXPECT_EQ(form.VersionLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.VersionLabel()->text(), QStringLiteral("Version <b>2.60</b><img src=x> 20110301"));
    EXPECT_EQ(form.LinkLabel()->textFormat(), Qt::PlainText);
    // The marked-up link is checked only if the form kept it.
    if (!form.Link().isEmpty()) EXPECT_TRUE(form.LinkLabel()->text().startsWith(QStringLiteral("http://127.0.0.1/")));
}

TEST(UpdateNotify, LongLinkIsShortenedButOpenedWhole) {
    const QString link = QStringLiteral("http://127.0.0.1/calvetta/download/") + QString(200, QLatin1Char('x'));
    TFormUpdateNotify form(Fields(link));
    QUrl opened;
    form.OpenUrl = [&opened](const QUrl& u) { opened = u; };
    form.show();
    const QString shown = form.LinkLabel()->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    // The shown text is the start of the link with "..." appended, narrower than the label.
    EXPECT_TRUE(link.startsWith(shown.chopped(3)));
    EXPECT_LT(form.LinkLabel()->fontMetrics().horizontalAdvance(shown), form.LinkLabel()->contentsRect().width());
    EXPECT_TRUE(form.LinkLabel()->toolTip().contains(link));
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.LinkLabel()->geometry().center());
    EXPECT_EQ(opened.toString(), link);

    const QFontMetrics fm(form.LinkLabel()->font());
    EXPECT_EQ(TFormUpdateNotify::FitLink(QStringLiteral("http://a/"), fm, 1000), QStringLiteral("http://a/"));
    // Even a width of 1 keeps one character before the dots: "h...".
    EXPECT_EQ(TFormUpdateNotify::FitLink(QStringLiteral("http://a/"), fm, 1), QStringLiteral("h..."));
}

TEST(UpdateNotify, ShownInTheBottomRightCornerWithoutTakingFocus) {
    // ShowUpdateNotify creates, sizes, places and shows the form, and returns it.
    QPointer<TFormUpdateNotify> form = ShowUpdateNotify(Fields("http://127.0.0.1/"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->size(), QSize(326, 90));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The form's bottom-right corner sits on that of the primary screen's available area.
    EXPECT_EQ(form->geometry().bottomRight(), area.bottomRight());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    // Closing the notice must not count toward quitting the application.
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
    form->close();
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
}

// Without a display that tells other programs' input, the program's own input events count.
TEST(UpdateNotify, ProgramInputCountsAsUserActivity) {
    // The first call and the 30 ms wait leave a measurable idle time before the key event.
    UserIdleMs();
    QTest::qWait(30);
    const qint64 before = UserIdleMs();
    EXPECT_GE(before, 0);
    QWidget target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&target, &press);
    // A key event sent to one of the program's widgets lowers the idle time.
    EXPECT_LT(UserIdleMs(), before);
}
