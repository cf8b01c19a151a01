// Registers the subtitle and script file types with the desktop: MIME types for .smi/.sami and .vel, and desktop
// entries that open them.
#pragma once

#include <QString>

struct TDesktopRegisterOptions {
    QString ProgramPath;   // absolute path of the program
    QString DataHome;      // $XDG_DATA_HOME, else ~/.local/share; empty: find it
    bool RunTools = true;  // refresh the desktop databases and make the program the default handler
};

struct TDesktopRegisterResult {
    bool MimeWritten = false;     // the file type is known to the desktop
    bool DesktopWritten = false;  // the program's desktop entry is in place
};

// Writes "mime/packages/calvetta-subtitle.xml" and "applications/calvetta-subtitle.desktop" under DataHome.
// A file that cannot be written is skipped without a word, as the result tells.
TDesktopRegisterResult RegisterSubtitleType(const TDesktopRegisterOptions& options);

// Writes "mime/packages/calvetta-script.xml" and "applications/calvetta-script.desktop" under DataHome: opening a
// script runs it without a window, its "edit" action opens the script editor with the files.
TDesktopRegisterResult RegisterScriptType(const TDesktopRegisterOptions& options);
// The MIME type of scripts and the name of their desktop entry.
inline constexpr char kScriptMimeType[] = "application/x-calvetta-script";
inline constexpr char kScriptDesktopName[] = "calvetta-script.desktop";

// The program path as one quoted argument of a desktop entry's Exec key; empty when it cannot be written there.
QString DesktopExecArgument(const QString& path);
