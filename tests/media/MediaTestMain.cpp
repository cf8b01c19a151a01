// Test entry for the media tests: one QApplication for every widget the tests create.
#include <gtest/gtest.h>

#include <QApplication>

#include "media/AudioSwitchStreams.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The audio switch plug-in of this build, before anything starts GStreamer.
    AddSwitchPluginPath(QStringLiteral(CALVETTA_BIN_DIR));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
