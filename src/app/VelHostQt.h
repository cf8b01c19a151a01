// Script host with real dialogs, for script runs that have a display.
#pragma once

#include "script/VelHost.h"

class TQtVelHost : public IVelHost {
public:
    QString SelectDirectory(const QString& caption) override;
    QStringList SelectFiles(const QString& title, const QString& filter, bool multi) override;
    // The list window, modal; returns when the user has closed it.
    void ShowList(const QStringList& lines) override;
    // The conversion option window with only its class choice enabled.
    bool SelectHeaderClass(const QStringList& classes, QString& chosen) override;
    void ProcessEvents() override;
    bool IsTerminating() override;
};

// "name|pattern|name|pattern" to Qt's "name (pattern);;name (pattern)".
QString VelFilterToQt(const QString& filter);
