// Routines of the general built-ins, shared between their source files and the registration list.
#pragma once

#include <QString>

#include "script/uVelModules.h"
#include "script/uVelScript.h"

#define VEL_BUILTIN(name) void name(TVelInternalModule& m, QString& r)

// Text and regular expressions (uVelModules_Text.cpp)
VEL_BUILTIN(VelChar);
VEL_BUILTIN(VelStrLen);
VEL_BUILTIN(VelStrCmp);
VEL_BUILTIN(VelStrUpper);
VEL_BUILTIN(VelStrLower);
VEL_BUILTIN(VelStrPos);
VEL_BUILTIN(VelStrMid);
VEL_BUILTIN(VelStrLTrim);
VEL_BUILTIN(VelStrRTrim);
VEL_BUILTIN(VelStrTrim);
VEL_BUILTIN(VelStrReplace);
VEL_BUILTIN(VelRegEx);
VEL_BUILTIN(VelRegExReplace);
VEL_BUILTIN(VelTokenCount);
VEL_BUILTIN(VelTokenGet);
VEL_BUILTIN(VelStrFormat);
VEL_BUILTIN(VelStrSplit);

// Lists (uVelModules_List.cpp)
VEL_BUILTIN(VelListValid);
VEL_BUILTIN(VelListCreate);
VEL_BUILTIN(VelListClose);
VEL_BUILTIN(VelListClear);
VEL_BUILTIN(VelListLoadFile);
VEL_BUILTIN(VelListLoadStr);
VEL_BUILTIN(VelListDup);
VEL_BUILTIN(VelListAddList);
VEL_BUILTIN(VelListCount);
VEL_BUILTIN(VelListGet);
VEL_BUILTIN(VelListSet);
VEL_BUILTIN(VelListAdd);
VEL_BUILTIN(VelListInsert);
VEL_BUILTIN(VelListDelete);
VEL_BUILTIN(VelListJoin);
VEL_BUILTIN(VelListSort);

// Files, folders and programs (uVelModules_Files.cpp)
VEL_BUILTIN(VelFileExists);
VEL_BUILTIN(VelShellExecute);
VEL_BUILTIN(VelSleep);
VEL_BUILTIN(VelFileExtractPath);
VEL_BUILTIN(VelFileExtractName);
VEL_BUILTIN(VelFileExtractExt);
VEL_BUILTIN(VelFileChangeExt);
VEL_BUILTIN(VelFileDelete);
VEL_BUILTIN(VelFileRename);
VEL_BUILTIN(VelFileSize);
VEL_BUILTIN(VelFileList);
VEL_BUILTIN(VelFileLoad);
VEL_BUILTIN(VelFileSave);
VEL_BUILTIN(VelDirExists);
VEL_BUILTIN(VelDirCreate);
VEL_BUILTIN(VelDirDelete);

// Lines of a text cut at CR LF, CR or LF, as a text list takes them (a final break adds no empty line).
QStringList VelTextToLines(const QString& text);
// A text list's text: every line followed by CR LF.
QString VelLinesToText(const QStringList& lines);
