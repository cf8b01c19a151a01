// What the GUI program installs into the core at start: message boxes, system colours, Qt's own texts.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QTranslator;
class QWidget;

// Qt message boxes when there is a display (else the boxes stay on standard error), system colours
// from the application palette. Call after the application object exists.
void InstallQtPlatform();
// Turns SIGTERM, SIGINT and SIGHUP into closing every window, so the settings are still written back.
void CloseWindowsOnTerminate();
// Qt's own texts (standard buttons, file dialogs, its error messages) in Korean, whatever the desktop's
// language: the rest of the program speaks Korean only. Loads "qtbase_ko" from Qt's translations folder;
// nullptr (and Qt's English) when that file is not installed. The translator belongs to the application.
QTranslator* InstallKoreanQtTexts();

// A stored window place made to fit the screen: the frame (client rectangle grown by the frame margins) shrunk to
// the available area when larger, then moved in so that all of it lies on that area. Returns the client rectangle.
QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& available);
// Places a window that is not shown yet at a stored frame corner and client size, fully on the screen that holds
// the corner (the primary screen when none does). The frame is not known before the window manager has framed the
// window: the frame of `like` (a shown window of the program) stands in for it.
void PlaceOnScreen(QWidget* window, const QPoint& framePos, const QSize& clientSize, const QWidget* like);
