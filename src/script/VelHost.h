// What the script built-ins need from the program around them, kept small so hosts can bind it later.
#pragma once

#include <QString>
#include <QStringList>

// The headless default answers on standard error and prints lists on standard output; the editor binds an
// implementation with real dialogs and its environment. Calls come on the script's thread.
class IVelHost {
public:
    virtual ~IVelHost() = default;
    // Folder browser; the chosen folder or the empty text.
    virtual QString SelectDirectory(const QString& caption) = 0;
    // Open-file dialog; filter in the "name|pattern|name|pattern" form. The chosen paths, none when cancelled.
    virtual QStringList SelectFiles(const QString& title, const QString& filter, bool multi) = 0;
    // Shows the lines numbered 1, 2, ... in a modal list window.
    virtual void ShowList(const QStringList& lines) = 0;
    // Serves pending window messages while a built-in waits.
    virtual void ProcessEvents() = 0;
    // True once the program is closing, so waiting built-ins stop waiting.
    virtual bool IsTerminating() = 0;
    // The conversion option dialog with only its class choice: true and the chosen header class after its
    // OK (Classes[0] when none is chosen), false when it was closed otherwise. A host without that dialog
    // (or without a display) takes the OK answer with the first class and says so on standard error.
    virtual bool SelectHeaderClass(const QStringList& classes, QString& chosen);
};

// The process-wide host scripts get unless their creator sets another (not owned; nullptr restores the
// headless one).
void SetDefaultVelHost(IVelHost* host);
IVelHost* DefaultVelHost();
// The one that answers on standard error.
IVelHost* HeadlessVelHost();
