// Time of the merge commands on the real window with two large files (run by hand, figures in the notes):
// the document brought up to date, the second file read, the merged document loaded and shown.
#include <benchmark/benchmark.h>
#include <QTabWidget>
#include <QTemporaryDir>

#include "GuiBenchMain.h"
#include "document/TextFile.h"
#include "workspace/fMain.h"

namespace {

// A one-language SAMI text with n captions, each followed by its clearing sync; Offset shifts the times so
// that the two files of a sorted merge interleave.
QString MakeSami(const char* cls, int n, int offset) {
    QString s = QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {text-align:center;}\r\n.") +
                QLatin1String(cls) +
                QStringLiteral(" {Name:x; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    for (int i = 0; i < n; ++i) {
        s += QStringLiteral("<SYNC Start=%1><P Class=%2>\r\n%3번째 자막 줄입니다<br>둘째 줄\r\n")
                 .arg(i * 2000 + offset)
                 .arg(QLatin1String(cls))
                 .arg(i);
        s += QStringLiteral("<SYNC Start=%1><P Class=%2>&nbsp;\r\n")
                 .arg(i * 2000 + 1500 + offset)
                 .arg(QLatin1String(cls));
    }
    s += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    return s;
}

// Arg: syncs of each file; the second: 0 the append merge, 1 the sorted merge.
void BM_MergeCommand(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool sorted = state.range(1) != 0;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.smi"));
    const QString second = dir.filePath(QStringLiteral("second.smi"));
    WriteTextFile(first, MakeSami("KRCC", n / 2, 0), TTextFormat{TTextEncoding::encUtf8});
    WriteTextFile(second, MakeSami("ENCC", n / 2, 700), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.OnAskMergeFile = [&](const QString&, const QString&, QString& name) {
        name = second;
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        // The merged work is thrown away unasked.
        for (const TModifiedOf m : {TModifiedOf::moSAMI, TModifiedOf::moEdit, TModifiedOf::moList})
            form.SetDataModified(false, m);
        form.SmiOpen(first);
        state.ResumeTiming();
        form.Commands().Execute(sorted ? QStringLiteral("ActSortMerge") : QStringLiteral("ActAppendMerge"));
    }
}
BENCHMARK(BM_MergeCommand)->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
