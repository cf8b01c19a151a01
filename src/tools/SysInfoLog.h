// The start-up description of the machine, asked of libVelSysInfo.so beside the executable.
#pragma once

#include <QString>

// "Checking System Infomation" and the answers to MAINBOARD, CPU, MEM, OS, DISPLAY and DIRECTX, or
// ": Loading Failed - VelSysInfo DLL" when the library or its entry cannot be loaded.
QString SystemDescription(const QString& libraryFile);
// The library's absolute path: beside the executable, never found through the library search path.
QString SysInfoLibraryFile();
// Writes the description to the log when the log level is above 1.
void LogSystemDescription();
