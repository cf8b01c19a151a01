// Test entry for widget tests: one QApplication for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include "app/QtPlatform.h"
#include "media/AudioSwitchStreams.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The audio switch plug-in of this build, before anything starts GStreamer.
    AddSwitchPluginPath(QStringLiteral(CALVETTA_BIN_DIR));
    QApplication app(argc, argv);
    // System colours from the palette, as the program has them.
    InstallQtPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
