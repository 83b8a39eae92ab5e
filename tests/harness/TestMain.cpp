// The GoogleTest main of every test executable: the OpenGL defaults first, then one QApplication
// that lives as long as the tests, so that windows, timers and queued calls work in any test.

#include "platform/gpu/OpenGLDefaults.h"
#include "platform/media/FFmpegLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)) && defined(__linux__)
#include <dlfcn.h>

// Mesa unloads its DRI driver at exit, before LeakSanitizer reports; the driver's process-lifetime
// allocations (a shown QOpenGLWidget makes some) then come from an unknown module that no
// suppression can name. Kept loaded, they match the driver entries of .ci/lsan.supp (and its races
// those of .ci/tsan.supp).
static void keepMesaDriverLoaded()
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return;
}
#else
static void keepMesaDriverLoaded() {}
#endif

// Every test program gets a home folder of its own for its run: the application's data folder
// and settings live below it (in Qt's test mode too), and test programs of other builds run at
// the same time on the machine. Caches stay where they were, so that Mesa's compiled shaders are
// shared.
static void useOwnHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return;
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
    qputenv("HOME", QFile::encodeName(home.path()));
}

// A test that records what the sink plays takes the session's quiet sound server, which no other
// test's sound reaches.
static void useRecordedSoundServer()
{
    const QByteArray server = qgetenv("VELMORA_RECORDED_PULSE_SERVER");
    if (qEnvironmentVariableIsSet("VELMORA_TEST_RECORDS_SOUND") && !server.isEmpty())
        qputenv("PULSE_SERVER", server);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QTemporaryDir home;
    useOwnHome(home);
    useRecordedSoundServer();
    keepMesaDriverLoaded();
    platform::media::routeFfmpegLog();
    platform::gpu::configureOpenGLDefaults();
    // Qt's own file dialogs, which the tests drive through their widgets.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Settings and application data of tests never touch the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VelmoraTests"));
    QApplication::setApplicationName(QStringLiteral("velmora-tests"));
    return RUN_ALL_TESTS();
}
