// What the GUI program installs into the core at start: message boxes, system colours, Qt's own texts.
#pragma once

class QTranslator;

// Qt message boxes when there is a display (else the boxes stay on standard error), system colours
// from the application palette. Call after the application object exists.
void InstallQtPlatform();
// Turns SIGTERM, SIGINT and SIGHUP into closing every window, so the settings are still written back.
void CloseWindowsOnTerminate();
// Qt's own texts (standard buttons, file dialogs, its error messages) in Korean, whatever the desktop's
// language: the rest of the program speaks Korean only. Loads "qtbase_ko" from Qt's translations folder;
// nullptr (and Qt's English) when that file is not installed. The translator belongs to the application.
QTranslator* InstallKoreanQtTexts();
