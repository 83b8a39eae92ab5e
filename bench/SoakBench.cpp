// A soak of the main window, read on the figures that grow when something is kept that should go:
// resident memory, open file descriptors and threads, printed at the start, the middle and the end
// of each part, with the CPU the idle application uses after the exports.
//  1. filter exports in a row (the filter route, a 720p clip with sound, 50 by default), each waited
//     for to its "导出成功";
//  2. playback with a filter switch every few seconds (30 minutes by default), the clip starting
//     over at its end.
// Run it under a display with the software renderer:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/bench_soak
//   options: --exports 50, --playback-seconds 1800, --switch-seconds 5

#include "platform/gpu/OpenGLDefaults.h"
#include "platform/media/Player.h"
#include "shell/MainStoryboard.h"
#include "shell/WindowController.h"
#include "shell/viewcontroller/ViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {

struct Usage {
    double residentMb = 0;
    int openFiles = 0;
    int threads = 0;
    double cpuSeconds = 0;   // user and system time of the whole process
};

Usage usage()
{
    Usage u;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        u.residentMb = fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    u.openFiles = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    u.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
        u.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return u;
}

// CPU seconds of each thread, by name (threads of one name summed).
QMap<QString, double> threadCpu()
{
    QMap<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('('), close = text.lastIndexOf(')');
        const QString name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        byName[name] += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return byName;
}

void report(QTextStream& out, const QString& when, const Usage& u)
{
    out << QString::asprintf("%-34s resident %7.1f MB, %3d open files, %3d threads\n", qPrintable(when), u.residentMb,
                             u.openFiles, u.threads);
    out.flush();
}

// Runs the event loop for ms, sleeping while nothing is due (as the application does when idle).
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool makeClip(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(seconds),
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

void closeAlerts(QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int argument(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-soak"));
    const QStringList args = QCoreApplication::arguments();
    const int exports = argument(args, QStringLiteral("--exports"), 50);
    const int playbackSeconds = argument(args, QStringLiteral("--playback-seconds"), 1800);
    const int switchSeconds = std::max(1, argument(args, QStringLiteral("--switch-seconds"), 5));
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip-720p-4s.mp4"));
    if (!makeClip(clip, 4)) {
        out << "the ffmpeg program failed to make the clip\n";
        return 1;
    }
    auto controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    controller->showWindow();
    ViewController& vc = *controller->contentViewController();
    QWidget* window = controller->window();
    runFor(500);
    vc.lsViewGetFileURL(QUrl::fromLocalFile(clip));
    runFor(1000);
    const int filters = int(vc.filterArray().size());

    // 1. Exports in a row, each through a filter of the catalogue in turn.
    out << QString::asprintf("%d filter exports of a 4 s 720p clip with sound, in a row\n", exports);
    report(out, QStringLiteral("before the first export"), usage());
    QElapsedTimer exporting;
    exporting.start();
    int failed = 0;
    for (int i = 0; i < exports; ++i) {
        vc.changeFilterWithButtonTag(1 + i % (filters - 1));
        vc.cutVideoWithStartTimeWithCutLenght(0, 0);
        vc.saveVideoToPath(dir.filePath(QStringLiteral("out.mp4")));
        QElapsedTimer wait;
        wait.start();
        while (vc.isExporting() && wait.elapsed() < 300000)
            runFor(20);
        bool succeeded = false;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            succeeded = succeeded || box->informativeText() == QStringLiteral("导出成功");
        failed += succeeded ? 0 : 1;
        closeAlerts(window);
        if (i + 1 == (exports + 1) / 2)
            report(out, QStringLiteral("after export %1").arg(i + 1), usage());
    }
    runFor(1000);
    report(out, QStringLiteral("after export %1, 1 s idle").arg(exports), usage());
    out << QString::asprintf("  %.1f s for the exports, %d not told as a success\n", exporting.elapsed() / 1000.0, failed);
    const Usage idleStart = usage();
    const auto threadsBefore = threadCpu();
    runFor(10000);
    const Usage idleEnd = usage();
    out << QString::asprintf("  idle after the exports: %.1f %% of a core over 10 s\n",
                             100.0 * (idleEnd.cpuSeconds - idleStart.cpuSeconds) / 10.0);
    const QMap<QString, double> threadsAfter = threadCpu();
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it)
        if (const double used = it.value() - threadsBefore.value(it.key()); used >= 0.05)
            out << QString::asprintf("    thread %-24s %.1f %% of a core\n", qPrintable(it.key()), 10.0 * used);

    // 2. Playback with a filter switch every few seconds.
    out << QString::asprintf("%d s of playback, the filter switched every %d s\n", playbackSeconds, switchSeconds);
    vc.playeOrPauseVideoAction(nullptr);   // the first play after an export brings the preview back
    runFor(500);
    report(out, QStringLiteral("playback start"), usage());
    QElapsedTimer playing;
    playing.start();
    qint64 nextSwitch = switchSeconds * 1000;
    bool middleReported = false;
    int switches = 0;
    while (playing.elapsed() < qint64(playbackSeconds) * 1000) {
        runFor(20);
        if (vc.isPlayOver())
            vc.playeOrPauseVideoAction(nullptr);   // starts over from the beginning
        if (playing.elapsed() >= nextSwitch) {
            vc.changeFilterWithButtonTag(++switches % filters);
            nextSwitch += switchSeconds * 1000;
        }
        if (!middleReported && playing.elapsed() >= qint64(playbackSeconds) * 500) {
            report(out, QStringLiteral("playback middle (%1 switches)").arg(switches), usage());
            middleReported = true;
        }
    }
    report(out, QStringLiteral("playback end (%1 switches)").arg(switches), usage());
    return failed == 0 ? 0 : 2;
}
