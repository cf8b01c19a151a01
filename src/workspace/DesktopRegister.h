// Registers the subtitle file type with the desktop: a MIME type for .smi/.sami and a desktop entry that opens it.
#pragma once

#include <QString>

struct TDesktopRegisterOptions {
    QString ProgramPath;   // absolute path of the program
    QString DataHome;      // $XDG_DATA_HOME, else ~/.local/share; empty: find it
    bool RunTools = true;  // refresh the desktop databases and make the program the default handler
};

struct TDesktopRegisterResult {
    bool MimeWritten = false;     // the .smi/.sami type is known to the desktop
    bool DesktopWritten = false;  // the program's desktop entry is in place
};

// Writes "mime/packages/calvetta-subtitle.xml" and "applications/calvetta-subtitle.desktop" under DataHome.
// A file that cannot be written is skipped without a word, as the result tells.
TDesktopRegisterResult RegisterSubtitleType(const TDesktopRegisterOptions& options);

// The program path as one quoted argument of a desktop entry's Exec key; empty when it cannot be written there.
QString DesktopExecArgument(const QString& path);
