// The main window's export, measured in the real window (run it under a display, e.g. xvfb-run),
// against the `ffmpeg` program doing the equivalent work in the same run:
//  1. the filter route with the box blur: a 20 s 1920x1080 30 fps H.264 + AAC clip re-encoded to a
//     1280x720 QuickTime movie, audio copied; ffmpeg: boxblur=4:1, the same scale, libx264's
//     defaults, audio copied;
//  2. the trim-and-filter route (start 5 s, length 10 s): the export session cuts the range into
//     the temporary clip (1280x720 preset), which is re-encoded through the box blur; ffmpeg: the
//     same two steps (the range scaled to 1280x720 with libx264's defaults and AAC 128 kb/s, then
//     the blur with the audio copied).
// Ours is timed from saveVideoToPath until the output file is finished (the first tick that sees
// the source read to its end finishes it) and, beside it, until the export's success message.
// Before the filter route, the same re-encode runs as the bare pipeline (file source -> box blur ->
// writer, no window), so the window's own cost shows as route / pipeline in one run, in wall time
// and in the CPU time of this process (which the machine's other load does not inflate).
// To measure on two cores: taskset -c 0,1 build/bench/bench_export

#include "Peer.h"
#include "Reencode.h"

#include "platform/gpu/BoxBlurFilter.h"
#include "platform/gpu/PreviewView.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/gpu/OpenGLDefaults.h"
#include "shell/MainStoryboard.h"
#include "shell/viewcontroller/ViewController.h"
#include "shell/WindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

namespace {

constexpr int boxBlurIndex = 8;

// Keeps the event loop running until done() holds.
template <typename Done>
void runUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct Timing {
    double fileSeconds = 0;      // until the output file is finished
    double messageSeconds = 0;   // until the export has ended with its message
    double cpuSeconds = 0;       // this process's, until the message
};

// The pipeline alone, as bench_gpu_filters runs it: the file through the box blur into the writer.
Timing exportThroughThePipeline(const QString& source, const QString& output)
{
    platform::gpu::ProcessingQueue queue(QStringLiteral("bench pipeline"));
    platform::gpu::BoxBlurFilter stage(queue);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    reencodeThroughStage(queue, stage, source, output);
    Timing timing;
    timing.fileSeconds = timing.messageSeconds = double(timer.nsecsElapsed()) * 1e-9;
    timing.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return timing;
}

Timing exportThroughTheWindow(ViewController& vc, const QString& output)
{
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    vc.saveVideoToPath(output);
    Timing timing;
    runUntil([&] {
        if (timing.fileSeconds == 0 && vc.movieWriter() && vc.movieWriter()->isMovieEnded() && vc.isExporting()
            && vc.exportProgress() == 1.0f)
            timing.fileSeconds = double(timer.nsecsElapsed()) * 1e-9;
        return !vc.isExporting();
    });
    timing.messageSeconds = double(timer.nsecsElapsed()) * 1e-9;
    timing.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (timing.fileSeconds == 0)
        timing.fileSeconds = timing.messageSeconds;
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    // The temporary clip goes to a test data folder, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-bench"));
    const QStringList args = app.arguments();
    const int seconds = args.contains("--seconds") ? args.at(args.indexOf("--seconds") + 1).toInt() : 20;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString source = dir.filePath("source-1080p.mp4");
    out << QStringLiteral("making a %1 s 1920x1080 30 fps H.264 + AAC clip...\n").arg(seconds) << Qt::flush;
    if (!makeSourceClip(source, seconds))
        return 1;

    out << "export (s): route, ours until the file is finished, ours until the message, ffmpeg, ratio (file)\n"
        << Qt::flush;

    // 1. The filter route: the ffmpeg program, then the pipeline alone while no window plays.
    double peer = 0;
    if (!runFfmpeg({"-i", source, "-vf", "boxblur=4:1,scale=1280:720", "-c:v", "libx264", "-c:a", "copy", "-f", "mov",
                    dir.filePath("peer-filter.mov")}, &peer))
        return 1;
    const Timing pipeline = exportThroughThePipeline(source, dir.filePath("ours-pipeline.mp4"));
    out << QString::asprintf("  pipeline alone    %7.2f %7.2f %7.2f %6.2f   cpu %.2f s\n", pipeline.fileSeconds,
                             pipeline.messageSeconds, peer, pipeline.fileSeconds / peer, pipeline.cpuSeconds)
        << Qt::flush;

    auto controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    controller->showWindow();
    ViewController& vc = *controller->contentViewController();
    vc.lsViewGetFileURL(QUrl::fromLocalFile(source));
    runUntil([&] { return vc.durationTime() > 0; });
    vc.changeFilterWithButtonTag(boxBlurIndex);

    // 1. The filter route.
    vc.cutVideoWithStartTimeWithCutLenght(0, 0);
    const int paintsBefore = vc.gpuView()->drawnFrameCount();
    Timing ours = exportThroughTheWindow(vc, dir.filePath("ours-filter.mp4"));
    out << QString::asprintf("  filter            %7.2f %7.2f %7.2f %6.2f   cpu %.2f s, %d preview paints\n",
                             ours.fileSeconds, ours.messageSeconds, peer, ours.fileSeconds / peer, ours.cpuSeconds,
                             vc.gpuView()->drawnFrameCount() - paintsBefore)
        << QString::asprintf("  filter route / pipeline alone: wall %.2f, cpu %.2f\n",
                             ours.fileSeconds / pipeline.fileSeconds, ours.cpuSeconds / pipeline.cpuSeconds)
        << Qt::flush;

    // 2. The trim-and-filter route.
    double peerTrim = 0, peerBlur = 0;
    const QString peerClip = dir.filePath("peer-clip.mp4");
    if (!runFfmpeg({"-ss", "5", "-t", "10", "-i", source, "-vf", "scale=1280:720", "-c:v", "libx264", "-c:a", "aac",
                    "-b:a", "128k", "-movflags", "+faststart", peerClip}, &peerTrim)
        || !runFfmpeg({"-i", peerClip, "-vf", "boxblur=4:1,scale=1280:720", "-c:v", "libx264", "-c:a", "copy", "-f",
                       "mov", dir.filePath("peer-trim-filter.mov")}, &peerBlur))
        return 1;
    vc.cutVideoWithStartTimeWithCutLenght(5, 10);
    ours = exportThroughTheWindow(vc, dir.filePath("ours-trim-filter.mp4"));
    out << QString::asprintf("  trim-and-filter   %7.2f %7.2f %7.2f %6.2f\n", ours.fileSeconds, ours.messageSeconds,
                             peerTrim + peerBlur, ours.fileSeconds / (peerTrim + peerBlur)) << Qt::flush;
    return 0;
}
