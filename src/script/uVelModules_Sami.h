// Subtitle documents for scripts: the "$sami" handles and the functions that load, import, check, shift,
// export and walk them without the main window.
#pragma once

#include <QString>

#include "document/SAMIFile.h"
#include "script/uVelModules.h"

class TVelScript;

// A document a script made with SAMICreate; unrelated to the main window's document.
class TVelSAMI : public TVelObject {
public:
    TSAMIFile Doc;
};

namespace VelObjects {
// The document behind a handle: nullptr when unknown; a handle of another kind raises the invalid-class error.
TVelSAMI* GetSAMI(const QString& handle);
}  // namespace VelObjects

// Registers the document functions after the general built-ins, in their fixed order; nothing when the
// script already has them.
void RegisterSAMIModules(TVelScript& script);
