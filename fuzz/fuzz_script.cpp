// libFuzzer target: loads and runs arbitrary script text with files, folders, programs and dialogs off.
#include <cstddef>
#include <cstdint>

#include "script/uVelModules.h"
#include "script/uVelScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TVelScriptOptions options;
    options.Groups = 0;               // no files, folders, programs, dialogs or INCLUDE
    options.MaxSteps = 20000;         // a fuzzed loop ends with an error instead of running for ever
    options.MaxTextLength = 1 << 16;  // and cannot grow a text or a list without bound
    options.MaxListCount = 1 << 14;
    try {
        TVelScript script(options);
        script.PutArg(QStringLiteral("a"));
        script.LoadFromString(text, QStringLiteral("/nonexistent/"));
        script.Execute();
        script.Execute();  // a second run starts from the values the first one left
    } catch (const ECalvettaError&) {
    }
    VelObjects::ObjectClearAll(true);
    return 0;
}
