// The GoogleTest main of every test executable: the OpenGL defaults first, then one QApplication
// that lives as long as the tests, so that windows, timers and queued calls work in any test.

#include "platform/gpu/OpenGLDefaults.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::gpu::configureOpenGLDefaults();
    // Settings and application data of tests never touch the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VelmoraTests"));
    QApplication::setApplicationName(QStringLiteral("velmora-tests"));
    return RUN_ALL_TESTS();
}
