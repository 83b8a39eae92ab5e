// A soak of the main window, read on the figures that grow when something is kept that should go:
// resident memory, open file descriptors and threads, printed at the start, the middle and the end
// of each part, with the CPU the idle application uses after the exports.
//  1. filter exports in a row (the filter route, a 720p clip with sound, 50 by default), each waited
//     for to its "导出成功";
//  2. playback with a filter switch every few seconds (30 minutes by default), the clip starting
//     over at its end.
// Run it under a display with the software renderer:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/bench_soak
//   options: --exports 50, --playback-seconds 1800, --switch-seconds 5 (a fraction too: 0.2),
//   --report-seconds 0 (a line every so many seconds of playback besides start, middle and end)
// With glibc each line also tells the heap: the bytes in use and the free bytes the allocator keeps
// (and in how many arenas). In use growing with the switches is a leak; in use flat while resident
// memory grows is memory freed but kept by the allocator.

#include "engine/FilterCatalogue.h"
#include "platform/gpu/FilterStage.h"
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

#include <limits>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#include <stdio.h>
#endif

namespace {

struct Usage {
    double residentMb = 0;
    int openFiles = 0;
    int threads = 0;
    double cpuSeconds = 0;   // user and system time of the whole process
    double heapInUseMb = -1;   // -1: the C library does not tell
    double heapFreeMb = -1;
    int arenas = 0;
    int stageBuffers = -1;   // the image buffers the catalogue's filter stages hold
};

#ifdef __GLIBC__
void readHeap(Usage& u)
{
    const struct mallinfo2 info = mallinfo2();
    u.heapInUseMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    u.heapFreeMb = double(info.fordblks) / (1024.0 * 1024.0);
    char* text = nullptr;
    size_t length = 0;
    if (FILE* stream = open_memstream(&text, &length)) {
        malloc_info(0, stream);
        fclose(stream);
        u.arenas = int(QByteArray(text, qsizetype(length)).count("<heap nr="));
        free(text);
    }
}
#else
void readHeap(Usage&) {}
#endif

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
    readHeap(u);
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
    out << QString::asprintf("%-34s resident %7.1f MB, %3d open files, %3d threads", qPrintable(when), u.residentMb,
                             u.openFiles, u.threads);
    if (u.heapInUseMb >= 0)
        out << QString::asprintf("; heap in use %6.1f MB, kept free %6.1f MB in %d arenas", u.heapInUseMb, u.heapFreeMb,
                                 u.arenas);
    if (u.stageBuffers >= 0)
        out << QString::asprintf("; filter stages hold %d pictures", u.stageBuffers);
    out << '\n';
    out.flush();
}

// Runs the event loop for ms, sleeping while nothing is due (as the application does when idle).
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int stageBuffersHeld(const ViewController& vc)
{
    int held = 0;
    for (const FilterCatalogueEntry& entry : vc.filterArray())
        if (const auto stage = FilterCatalogue::stageOf(entry))
            held += stage->cpuBuffersHeld();
    return held;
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

double argument(const QStringList& args, const QString& name, double fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toDouble() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-soak"));
    const QStringList args = QCoreApplication::arguments();
    const int exports = int(argument(args, QStringLiteral("--exports"), 50));
    const int playbackSeconds = int(argument(args, QStringLiteral("--playback-seconds"), 1800));
    const qint64 switchMs = std::max<qint64>(20, qint64(1000 * argument(args, QStringLiteral("--switch-seconds"), 5)));
    const qint64 reportMs = qint64(1000 * argument(args, QStringLiteral("--report-seconds"), 0));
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
    const auto measure = [&vc] {
        Usage u = usage();
        u.stageBuffers = stageBuffersHeld(vc);
        return u;
    };

    // 1. Exports in a row, each through a filter of the catalogue in turn.
    out << QString::asprintf("%d filter exports of a 4 s 720p clip with sound, in a row\n", exports);
    report(out, QStringLiteral("before the first export"), measure());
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
            report(out, QStringLiteral("after export %1").arg(i + 1), measure());
    }
    runFor(1000);
    report(out, QStringLiteral("after export %1, 1 s idle").arg(exports), measure());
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
    out << QString::asprintf("%d s of playback, the filter switched every %.2f s\n", playbackSeconds, switchMs / 1000.0);
    vc.playeOrPauseVideoAction(nullptr);   // the first play after an export brings the preview back
    runFor(500);
    report(out, QStringLiteral("playback start"), measure());
    QElapsedTimer playing;
    playing.start();
    qint64 nextSwitch = switchMs;
    qint64 nextReport = reportMs > 0 ? reportMs : std::numeric_limits<qint64>::max();
    bool middleReported = false;
    int switches = 0;
    while (playing.elapsed() < qint64(playbackSeconds) * 1000) {
        runFor(20);
        if (vc.isPlayOver())
            vc.playeOrPauseVideoAction(nullptr);   // starts over from the beginning
        if (playing.elapsed() >= nextSwitch) {
            vc.changeFilterWithButtonTag(++switches % filters);
            nextSwitch += switchMs;
        }
        if (playing.elapsed() >= nextReport) {
            report(out, QStringLiteral("playback %1 s (%2 switches)").arg(nextReport / 1000).arg(switches), measure());
            nextReport += reportMs;
        }
        if (!middleReported && playing.elapsed() >= qint64(playbackSeconds) * 500) {
            report(out, QStringLiteral("playback middle (%1 switches)").arg(switches), measure());
            middleReported = true;
        }
    }
    report(out, QStringLiteral("playback end (%1 switches)").arg(switches), measure());
    return failed == 0 ? 0 : 2;
}
