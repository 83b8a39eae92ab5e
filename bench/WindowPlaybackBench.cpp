// The main window's playback, measured in the real window (run it under a display, e.g. xvfb-run):
//  1. time from lsViewGetFileURL to the first frame drawn by the preview view, for a 1080p H.264
//     file (first run and the median of further runs), beside the `ffmpeg` program's time to
//     decode one frame of the same file, measured in the same run;
//  2. frames shown late or skipped while a 1080p 30 fps clip plays 20 s with each filter of the
//     catalogue. A frame is late when it reaches the preview more than one frame period after its
//     presentation time by the player's clock; skipped frames are the clip's frames that never
//     reached the preview. Beside them, the CPU time this process used meanwhile (every thread:
//     decoding, the stage, the preview's painting), which the machine's other load does not inflate.
// To measure on two cores: taskset -c 0,1 build/bench/bench_window_playback

#include "Peer.h"

#include "platform/gpu/FilterStage.h"
#include "platform/gpu/OpenGLDefaults.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/Player.h"
#include "shell/MainStoryboard.h"
#include "shell/viewcontroller/ViewController.h"
#include "shell/WindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Watches the frames that reach the preview: their presentation times against the item's clock.
class ArrivalProbe final : public platform::gpu::ImageConsumer {
public:
    explicit ArrivalProbe(platform::media::PlayerItemPtr item) : m_item(std::move(item)) {}
    ~ArrivalProbe() override { detachFromAllOutputs(); }

    void newFrame(const platform::gpu::GpuFramePtr& frame) override
    {
        const double clock = m_item->currentTime().seconds();
        const double pts = frame->presentationTime.seconds();
        std::lock_guard lock(m_mutex);
        m_shown.insert(qint64(std::llround(pts * 1000)));
        if (clock - pts > 1.0 / 30.0)
            ++m_late;
    }
    void endProcessing() override {}

    int late() const { std::lock_guard lock(m_mutex); return m_late; }
    int shown() const { std::lock_guard lock(m_mutex); return int(m_shown.size()); }

private:
    platform::media::PlayerItemPtr m_item;
    mutable std::mutex m_mutex;
    std::set<qint64> m_shown;
    int m_late = 0;
};

bool makeClip(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                  "-t", QString::number(seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

double ffmpegFirstFrameMs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-threads", "1", "-i", path,
                                            "-frames:v", "1", "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    return timer.nsecsElapsed() * 1e-6;
}

// Runs the event loop until done() holds or timeoutMs have passed. The loop sleeps between events
// (a short timer wakes it to look at done()): a loop that spun would take a core from the playback
// it measures.
template <typename Done>
void waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(2);
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

double firstFrameMs(ViewController& vc, const QString& path)
{
    const int before = vc.gpuView()->drawnFrameCount();
    QElapsedTimer timer;
    timer.start();
    vc.lsViewGetFileURL(QUrl::fromLocalFile(path));
    waitUntil([&] { return vc.gpuView()->drawnFrameCount() != before; }, 10000);
    return timer.nsecsElapsed() * 1e-6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString shortClip = dir.filePath(QStringLiteral("clip-1080p-5s.mp4"));
    const QString longClip = dir.filePath(QStringLiteral("clip-1080p-21s.mp4"));
    if (!makeClip(shortClip, 5) || !makeClip(longClip, 21)) {
        out << "the ffmpeg program failed to make the clips\n";
        return 1;
    }

    auto controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    controller->showWindow();
    ViewController& vc = *controller->contentViewController();
    waitUntil([] { return false; }, 500);   // the window settles

    const double cold = firstFrameMs(vc, shortClip);
    std::vector<double> warm, peer;
    for (int i = 0; i < 7; ++i) {
        warm.push_back(firstFrameMs(vc, shortClip));
        peer.push_back(ffmpegFirstFrameMs(shortClip));
    }
    out << QString::asprintf("lsViewGetFileURL -> first frame on screen (1080p H.264): first %.1f ms, median of 7 "
                             "%.1f ms; ffmpeg program, one frame decoded: median %.1f ms; ratio %.2f\n",
                             cold, median(warm), median(peer), median(warm) / median(peer));
    out.flush();

    // 20 s of playback with each catalogue entry, from the start of the clip each time.
    const QStringList titles = vc.effectsTitle();
    for (int index = 0; index < int(vc.filterArray().size()); ++index) {
        vc.lsViewGetFileURL(QUrl::fromLocalFile(longClip));
        if (index > 0)
            vc.changeFilterWithButtonTag(index);
        else
            vc.changeFilterWithButtonTag(0);
        const auto item = vc.player()->currentItem();
        ArrivalProbe probe(item);
        platform::gpu::ImageOutput* last = vc.pixellateFilter()
            ? static_cast<platform::gpu::ImageOutput*>(vc.pixellateFilter().get())
            : static_cast<platform::gpu::ImageOutput*>(vc.fileMovie());
        last->addTarget(&probe);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        waitUntil([&] { return item->currentTime().seconds() >= 20.0; }, 40000);
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        last->removeTarget(&probe);
        const double played = std::min(item->currentTime().seconds(), 20.0);
        const int due = int(played * 30.0);
        out << QString::asprintf("filter %d %-8s: %.1f s played, %d frames due, %d shown, %d skipped, %d late, "
                                 "cpu %.1f s\n",
                                 index, qPrintable(titles.value(index)), played, due, probe.shown(),
                                 std::max(0, due - probe.shown()), probe.late(), cpu);
        out.flush();
    }
    return 0;
}
