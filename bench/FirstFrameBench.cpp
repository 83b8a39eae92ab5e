// Time from making a player item on a 1080p H.264 file to its first decoded frame being handed to
// its video output, inside one process (cold first, then the median of further runs). mpv's own
// time to its first frame is printed beside it when mpv is installed.

#include "Peer.h"

#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemVideoOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace platform::media;

namespace {

// Milliseconds from making the item to the first frame in its output's queue.
double firstFrameMs(const QString& path)
{
    QElapsedTimer timer;
    std::atomic<qint64> frameNs{-1};
    timer.start();
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(path));
    auto output = std::make_shared<PlayerItemVideoOutput>();
    QObject::connect(output.get(), &PlayerItemVideoOutput::newFrameAvailable, output.get(),
                     [&] {
                         qint64 none = -1;
                         frameNs.compare_exchange_strong(none, timer.nsecsElapsed());
                     },
                     Qt::DirectConnection);
    item->addOutput(output);
    while (frameNs.load() < 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return frameNs.load() * 1e-6;
}

// mpv's own time from its start of playback to its first frame shown, read from its verbose log
// with timestamps ("Starting playback..." to "first video frame after restart shown"); a negative
// value when the log holds neither.
double mpvFirstFrameMs(const QString& path)
{
    QProcess mpv;
    mpv.start("mpv", {"--no-config", "--vo=null", "--ao=null", "--frames=1", "--msg-time", "-v", path});
    if (!mpv.waitForFinished(-1))
        return -1;
    const QString log = QString::fromUtf8(mpv.readAllStandardOutput() + mpv.readAllStandardError());
    double start = -1, shown = -1;
    for (const QString& line : log.split('\n')) {
        // "[  0.151247] [cplayer] Starting playback..."
        const double seconds = line.mid(1, line.indexOf(']') - 1).trimmed().toDouble();
        if (start < 0 && line.contains("Starting playback"))
            start = seconds;
        else if (start >= 0 && line.contains("first video frame after restart shown"))
            shown = seconds;
    }
    return start >= 0 && shown >= 0 ? (shown - start) * 1000.0 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip-1080p.mp4");
    if (!makeSourceClip(clip, 5, false))
        return 1;

    const double cold = firstFrameMs(clip);
    std::vector<double> warm;
    for (int i = 0; i < 9; ++i)
        warm.push_back(firstFrameMs(clip));
    std::sort(warm.begin(), warm.end());
    out << QString::asprintf("player item -> first frame in its video output (1080p H.264): first run %.1f ms, "
                             "median of 9 more %.1f ms (min %.1f, max %.1f)\n",
                             cold, warm[warm.size() / 2], warm.front(), warm.back());
    if (QStandardPaths::findExecutable("mpv").isEmpty()) {
        out << "mpv is not installed (bench/install-peers.sh installs it): the comparison is skipped\n";
        return 0;
    }
    std::vector<double> mpv;
    for (int i = 0; i < 9; ++i)
        mpv.push_back(mpvFirstFrameMs(clip));
    std::sort(mpv.begin(), mpv.end());
    const double mpvMedian = mpv[mpv.size() / 2];
    out << QString::asprintf("mpv, start of playback -> first frame shown: median of 9 %.1f ms; ratio (ours / mpv) %.2f\n",
                             mpvMedian, warm[warm.size() / 2] / mpvMedian);
    return 0;
}
