// The window module's tie to the executable it was built with (see BuildId.h). A data relocation, so the
// loader resolves it at once, also when symbols are bound lazily.
#include <QtGlobal>

#include "app/BuildId.h"

extern "C" const char CALVETTA_BUILD_SYMBOL[];

extern "C" Q_DECL_EXPORT const char* const CalvettaGuiBuild = CALVETTA_BUILD_SYMBOL;
