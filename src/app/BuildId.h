// The id of one build of the program, shared by the executable and the window module and by nothing else:
// the id is a hash over the objects of both, so a file of either that includes this would depend on itself.
//
// The executable exports a symbol named after the id and the window module refers to it. A module of another
// build names a symbol the executable does not have, so the loader refuses it before any of its code runs,
// and the check costs the start nothing.
#pragma once

#include "calvetta_build_id.h"  // generated: CALVETTA_BUILD_ID

#define CALVETTA_BUILD_CAT_(a, b) a##b
#define CALVETTA_BUILD_CAT(a, b) CALVETTA_BUILD_CAT_(a, b)
#define CALVETTA_BUILD_STR_(x) #x
#define CALVETTA_BUILD_STR(x) CALVETTA_BUILD_STR_(x)

// The symbol's name in code and as text.
#define CALVETTA_BUILD_SYMBOL CALVETTA_BUILD_CAT(CalvettaBuild_, CALVETTA_BUILD_ID)
inline constexpr char kBuildSymbolName[] = "CalvettaBuild_" CALVETTA_BUILD_STR(CALVETTA_BUILD_ID);
