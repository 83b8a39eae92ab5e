// The GoogleTest main of every test executable: the OpenGL defaults first, then one QApplication
// that lives as long as the tests, so that windows, timers and queued calls work in any test.

#include "platform/gpu/OpenGLDefaults.h"
#include "platform/media/FFmpegLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

#if !defined(__SANITIZE_THREAD__)
// Ends the program once its tests have run, without the teardown of the libraries' global state:
// the sound server's and the session bus's client libraries stop their threads from global
// destructors that now and then race with those threads (PulseAudio's main loop asserting, a crash
// after every test had passed), which says nothing about the tests. Leaks are still looked for
// (everything the application object still holds counts as reachable), the home folder is removed
// and the output flushed. Under ThreadSanitizer the program ends normally: the sanitizer's exit
// code for the races it reported is set by its own exit handler.
[[noreturn]] static void endWithoutTeardown(int result, QTemporaryDir& home)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    home.remove();
    std::fflush(nullptr);
    std::_Exit(result);
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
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
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_THREAD__)
    return result;
#else
    endWithoutTeardown(result, home);
#endif
}
