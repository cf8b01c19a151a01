// The statement compiler of the script engine.
#pragma once

#include <memory>

class TVelScript;
class TStatList;

// Compiles statement texts into the script (and the user functions they declare). Every message goes
// through TVelScript::LogMessage; the first error raises and ends the compile.
class TVelCompiler {
public:
    TVelCompiler(TVelScript& script, const TStatList& list);
    ~TVelCompiler();
    void Compile();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
