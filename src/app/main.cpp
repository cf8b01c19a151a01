// Program entry. A headless script run is served here with the document core alone: no window library is
// loaded for a run that shows nothing, so it starts in a few milliseconds. Every other run mode is the window
// module's, loaded from the program folder.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Env.h"
#include "app/ProgramStart.h"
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

// Loads the window module. Null, with the loader's reason on standard error, when it is missing or cannot load.
TGuiMainFn LoadGuiModule() {
    const std::string file = ProgramFolder() + kGuiModuleName;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept until the process ends
    const char* error = nullptr;
    if (!module) error = dlerror();
    auto entry = module ? reinterpret_cast<TGuiMainFn>(dlsym(module, kGuiMainSymbol)) : nullptr;
    if (module && !entry) error = dlerror();
    if (!entry) std::fprintf(stderr, "Calvetta: %s\n", error ? error : file.c_str());
    return entry;
}

// A headless run is one short job that mostly converts a whole file: tens of megabytes of text and nodes made
// once and dropped at the end. Taken 4 KB at a time, that memory costs more in page faults than the
// conversion itself; so the run's memory comes from one heap, grown in large steps and backed by huge pages
// where the system allows them (with huge pages off the advice changes nothing).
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

int main(int argc, char* argv[]) {
    QElapsedTimer started;
    started.start();
    const bool headless = HeadlessScriptRun(argc, argv);
    if (!headless) {
        if (TGuiMainFn gui = LoadGuiModule()) return gui(argc, argv, started.msecsSinceReference());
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
