// Stopping a running script and serving the window's events while it runs.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "VelTestUtil.h"
#include "script/VelHost.h"

namespace {

// A host whose event serving is the test's hook: it stands for the window that asks the script to stop.
class TStopHost : public IVelHost {
public:
    std::function<void()> OnEvents;
    int Served = 0;
    QString SelectDirectory(const QString&) override { return {}; }
    QStringList SelectFiles(const QString&, const QString&, bool) override { return {}; }
    void ShowList(const QStringList&) override {}
    void ProcessEvents() override {
        ++Served;
        if (OnEvents) OnEvents();
    }
    bool IsTerminating() override { return false; }
};

struct TStopRun {
    QString Error;    // the error's message text; "(none)" when the script ended by itself
    QStringList Log;  // rows of the log handler
    int Served = 0;   // event servings during the run
};

// Runs Src with events served; the script is asked to stop at the StopAt-th serving (0: never).
TStopRun RunServed(const QString& src, int stopAt, bool exceptMessages = true) {
    TStopRun out;
    TStopHost host;
    TVelScript s;
    s.SetHost(&host);
    s.SetServeEvents(true);
    s.SetExceptMessageEnabled(exceptMessages);
    s.SetOnLogMessage([&out](const QString& m) { out.Log.append(m); });
    host.OnEvents = [&] {
        if (stopAt > 0 && host.Served == stopAt) s.RequestStop();
    };
    out.Error = QStringLiteral("(none)");
    try {
        s.LoadFromString(src);
        s.Execute();
    } catch (const ECalvettaError& e) {
        out.Error = e.Message;
    }
    out.Served = host.Served;
    return out;
}

TEST(VelStop, AStopEndsTheScriptAtItsNextStatementWithItsLine) {
    struct Case {
        const char* What;
        const char* Src;
        QList<int> Lines;  // where the stop may land: the statements the script can be at
    };
    const Case cases[] = {
        {"endless loop", "x = 0\nWHILE 1\nINC x\nEND\nRETURN x", {2, 3, 4}},
        {"inside a user function", "FUNCTION spin\nWHILE 1\nEND\nEND\nspin()\nRETURN 1", {2, 3}},
        {"a long wait", "Sleep(600000)\nx = 1", {2}},
    };
    for (const Case& c : cases) {
        const TStopRun r = RunServed(QString::fromUtf8(c.Src), 1);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^VelScript\\((\\d+)\\): (.*)$")).match(r.Error);
        ASSERT_TRUE(m.hasMatch()) << c.What << ": " << r.Error.toStdString();
        EXPECT_EQ(m.captured(2), TVelScript::StoppedMessage()) << c.What;
        EXPECT_TRUE(c.Lines.contains(m.captured(1).toInt())) << c.What << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Log.value(r.Log.size() - 1), QStringLiteral("(E) ") + r.Error) << c.What;
    }
}

TEST(VelStop, TheEditorsQuietRunEndsWithAnEmptyMessage) {
    const TStopRun r = RunServed(QStringLiteral("WHILE 1\nEND"), 2, false);
    EXPECT_TRUE(r.Error.isEmpty());
    ASSERT_EQ(r.Log.size(), 1);
    EXPECT_TRUE(r.Log[0].startsWith(QLatin1String("(E) VelScript(")));
    EXPECT_TRUE(r.Log[0].endsWith(QLatin1String("): ") + TVelScript::StoppedMessage()));
}

TEST(VelStop, AStopAskedBeforeTheRunEndsItAtTheFirstStatement) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("x = 1\nRETURN 'ran'"));
    s.RequestStop();
    try {
        s.Execute();
        ADD_FAILURE() << "the script ran";
    } catch (const EVelScriptError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("VelScript(1): ") + TVelScript::StoppedMessage());
    }
}

TEST(VelStop, EventsAreServedOnlyWhenTheHostAsksForIt) {
    // A loop long enough to pass the serving interval many times over on any machine.
    const QString loop = QStringLiteral("i = 0\nWHILE i < 3000000\nINC i\nEND\nRETURN i");
    const TStopRun served = RunServed(loop, 0);
    EXPECT_EQ(served.Error, QStringLiteral("(none)"));
    EXPECT_GT(served.Served, 0);

    TStopHost host;
    TVelScript quiet;
    quiet.SetHost(&host);
    quiet.LoadFromString(loop);
    EXPECT_EQ(quiet.Execute(), QStringLiteral("3000000"));
    EXPECT_EQ(host.Served, 0);
}

}  // namespace
