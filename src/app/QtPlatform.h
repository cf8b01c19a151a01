// What the GUI program installs into the core at start: message boxes, system colours, priority.
#pragma once

// Qt message boxes when there is a display (else the boxes stay on standard error), system colours
// from the application palette. Call after the application object exists.
void InstallQtPlatform();
// Best-effort raise of the process priority; refusal is ignored.
void RequestHighPriority();
// Turns SIGTERM, SIGINT and SIGHUP into closing every window, so the settings are still written back.
void CloseWindowsOnTerminate();
