// The subtitle check of a 50,000-sync document: the report alone, and F11 on the main window (run by hand, figures
// in the notes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "GuiBenchMain.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "tools/fCheckReport.h"
#include "workspace/fMain.h"

namespace {

// n syncs: a caption and a clearing sync each, Hangul text with a break; every 100th caption comes too early and
// every 50th line is too long, so the report has findings to write.
QString MakeSami(int n) {
    QString s = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {text-align:center;}\r\n"
        ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    for (int i = 0; i < n / 2; ++i) {
        const int t = i % 100 == 99 ? i * 2000 - 3000 : i * 2000;
        const QString text = i % 50 == 49 ? QString(60, QChar(u'가')) : QStringLiteral("%1번째 자막 줄입니다").arg(i);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2<br>둘째 줄\r\n").arg(t).arg(text);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n").arg(t + 1500);
    }
    return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

void BM_CheckReport(benchmark::State& state) {
    TSAMIFile doc;
    doc.LoadSAMI(MakeSami(int(state.range(0))), loNone);
    TStrList msg;
    for (auto _ : state) doc.CheckSMI(msg, 800, 8000, 50);
    state.counters["report_lines"] = msg.Count();
}
BENCHMARK(BM_CheckReport)->Arg(50000)->Unit(benchmark::kMillisecond);

// F11 with the report into the check window; edited: the text view holds unapplied edits, so the document is read
// from it first.
void BM_CheckCommand(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.smi"));
    WriteTextFile(file, MakeSami(int(state.range(0))), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    form.SmiOpen(file);
    if (state.range(1)) {
        TSciEdit* e = form.CaptionEdit();
        e->GotoPos(e->PositionFromLine(12));
        e->AddText(QStringLiteral("고침"));
    }
    for (auto _ : state) {
        form.ActCheckExecute();
        QCoreApplication::processEvents();
    }
    if (TFormSyncCheck* w = TFormSyncCheck::Instance()) state.counters["report_lines"] = w->edView->GetLineCount();
}
BENCHMARK(BM_CheckCommand)->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
