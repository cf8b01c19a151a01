// Program entry. A headless script run is served here with the document core alone: no window library is
// loaded for a run that shows nothing, so it starts in a few milliseconds. Every other run mode is the window
// module's, loaded from the program folder.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BuildId.h"
#include "app/Env.h"
#include "app/ProgramStart.h"
#include "app/fMsg.h"
#include "script/VelRun.h"

namespace {

// The folder of this executable, with its slash.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string folder(path, size_t(n));
    return folder.substr(0, folder.rfind('/') + 1);
}

// What loading the window module gave: its entry, or why it cannot run (empty when the file is absent, which
// the required-file check reports).
struct TGuiModule {
    TGuiMainFn Entry = nullptr;
    QString Refusal;
};

// Whether the module file carries this build's id. Read only once loading failed, so a start never pays for it.
bool ModuleOfThisBuild(const std::string& file) {
    QFile f(QString::fromLocal8Bit(file.c_str()));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(kBuildSymbolName);
}

QString OtherBuildMessage() {
    return QStringLiteral("창 모듈(%1)이 이 실행 파일과 다른 빌드에서 만들어졌습니다.\r\n\t같은 빌드의 실행 파일과 "
                          "창 모듈을 함께 설치해 주십시오.\r\n\t프로그램을 종료합니다.")
        .arg(QLatin1String(kGuiModuleName));
}

// The loader's own text names what is wrong: a system library it cannot find comes first in it.
QString LoadFailureMessage(const QString& loaderError) {
    const QString kNoFile = QStringLiteral(": cannot open shared object file");
    const qsizetype at = loaderError.indexOf(kNoFile);
    const QString reason = QStringLiteral("\r\n\t(%1)\r\n\t프로그램을 종료합니다.").arg(loaderError);
    if (at > 0)
        return QStringLiteral("창 모듈(%1)에 필요한 시스템 라이브러리 %2을(를) 찾을 수 없습니다.")
                   .arg(QLatin1String(kGuiModuleName), loaderError.left(at)) +
               reason;
    return QStringLiteral("창 모듈(%1)을 불러오지 못했습니다.").arg(QLatin1String(kGuiModuleName)) + reason;
}

TGuiModule LoadGuiModule() {
    const std::string file = ProgramFolder() + kGuiModuleName;
    if (access(file.c_str(), F_OK) != 0) return {};
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept until the process ends
    if (!module) {
        const QString error = QString::fromLocal8Bit(dlerror());
        // A module of another build names a symbol (its build's, or a core function) the executable lacks.
        if (error.contains(QLatin1String("undefined symbol")) && !ModuleOfThisBuild(file))
            return {nullptr, OtherBuildMessage()};
        return {nullptr, LoadFailureMessage(error)};
    }
    if (auto entry = reinterpret_cast<TGuiMainFn>(dlsym(module, kGuiMainSymbol))) return {entry, QString()};
    return {nullptr, OtherBuildMessage()};
}

// A headless run is one short job that mostly converts a whole file: tens of megabytes of text and nodes made
// once and dropped at the end. Taken 4 KB at a time, that memory costs more in page faults than the
// conversion itself; so the run's memory comes from one heap, grown in large steps, its first step backed by
// huge pages where the system allows them (with huge pages off the advice changes nothing).
void PrepareHeapForOneJob() {
#ifdef __GLIBC__
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    mallopt(M_ARENA_MAX, 1);                // the loader's threads take from the same heap
    mallopt(M_MMAP_THRESHOLD, 32 * kMiB);   // large texts too, not a fresh mapping each
    mallopt(M_TRIM_THRESHOLD, 256 * kMiB);  // what is freed stays for the next block
    mallopt(M_TOP_PAD, 64 * kMiB);          // the heap grows in large steps
    const std::size_t kHuge = 2 * kMiB;
    const auto from = (reinterpret_cast<std::uintptr_t>(sbrk(0)) + kHuge - 1) & ~(kHuge - 1);
    // A small block grows the heap now by one step, so the advice below covers it. A larger one would make
    // the bare start pay for a second huge page (its end is written to).
    void* volatile reach = malloc(kMiB);
    free(reach);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace

// The id the window module refers to (see BuildId.h).
extern "C" const char CALVETTA_BUILD_SYMBOL[] = CALVETTA_BUILD_STR(CALVETTA_BUILD_ID);

int main(int argc, char* argv[]) {
    QElapsedTimer started;
    started.start();
    const bool headless = HeadlessScriptRun(argc, argv);
    if (!headless) {
        const TGuiModule gui = LoadGuiModule();
        if (gui.Entry) return gui.Entry(argc, argv, started.msecsSinceReference());
        if (!gui.Refusal.isEmpty()) {
            ShowMessageBox(gui.Refusal, mbOK, mkError);
            return 1;
        }
    }
    if (headless) PrepareHeapForOneJob();
    // A headless run has no platform plug-in, font or translation to load. Without the window module the
    // same start ends at the required-file check, with its message.
    QCoreApplication app(argc, argv);
    RequestHighPriority();
    QCoreApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    const QStringList args = ArgumentsFromArgv(argc, argv);
    return RunProgram(args, headless, [&](TVELRunMode) { return RunScriptFile(args.first(), args.mid(1)); });
}
