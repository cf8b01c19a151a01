// What the document core asks of the rest of the program: colour names and header templates.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The program binds these once at start-up (the environment owns the colour table and the header
// template); the document core calls them and works without them where it can.
struct TSAMIServices {
    // A colour text ("white", "#FF0000", "ff8000") to the $00BBGGRR notation. Unbound, the process's
    // colour-name table answers; tests bind a small table of their own.
    std::function<QString(const QString& htmlCode)> ColorLookup;
    // The lines of one section of the header template, without a title line.
    std::function<QStringList(const QString& section)> LoadHeader;
};

TSAMIServices& SAMIServices();

// Colour lookup through the bound service, else the process's colour-name table.
QString SAMIColorLookup(const QString& htmlCode);
