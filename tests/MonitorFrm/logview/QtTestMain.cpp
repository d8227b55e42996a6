// Runs the log view tests inside a QApplication, offscreen unless a platform is set.

#include <gtest/gtest.h>

#include <QApplication>

#include "MonitorFrm/fonts/Fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tarvik::InstallFontSubstitutions();
    return RUN_ALL_TESTS();
}
