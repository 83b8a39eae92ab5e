// Trim export of a 20 s 1080p clip (10 s from 5 s, scaled to 1280 x 720, H.264 with libx264's
// defaults + AAC 128 kb/s, MPEG-4 with the header first) by ExportSession, against the `ffmpeg`
// program doing the same cut, scale and encode in the same run. Prints both wall times and the
// ratio (target: at most 1.05).

#include "Peer.h"

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <future>

using namespace platform::media;

namespace {

// The settings line that libx264 writes into its stream, so that the two encodes can be compared.
QByteArray x264Settings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // The first "options: " in the file marks the settings, which run up to the next NUL byte. A
    // file without that text gives an empty array, as does one that cannot be opened.
    const qsizetype at = data.indexOf("options: ");
    return at < 0 ? QByteArray() : data.mid(at, data.indexOf('\0', at) - at);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString source = dir.filePath("source-1080p.mp4");
    out << "making a 20 s 1920x1080 30 fps H.264 + AAC clip...\n" << Qt::flush;
    if (!makeSourceClip(source, 20))
        return 1;

    // The same cut, 10 s from 5 s of the 20 s clip, is given to both runs so they encode the same
    // span.
    const double startSeconds = 5.0, lengthSeconds = 10.0;

    double peerSeconds = 0;
    const QString peerOutput = dir.filePath("peer.mp4");
    // Placing -ss and -t before -i makes the ffmpeg program seek in its input. peerSeconds goes in
    // by address and is printed later as the ffmpeg program's time.
    if (!runFfmpeg({"-ss", QString::number(startSeconds), "-t", QString::number(lengthSeconds), "-i", source, "-vf",
                    "scale=1280:720", "-c:v", "libx264", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                    peerOutput},
                   &peerSeconds))
        return 1;

    const Asset asset(QUrl::fromLocalFile(source));
    // The range is a start and a length, not an end, both at timescale 600.
    const MediaTimeRange range{MediaTime::makeWithSeconds(startSeconds, 600),
                               MediaTime::makeWithSeconds(lengthSeconds, 600)};
    Composition composition;
    CompositionTrack& video = composition.addMutableTrack(TrackKind::Video);
    CompositionTrack& audio = composition.addMutableTrack(TrackKind::Audio);
    // The source's first video and audio tracks each fill their composition track from time zero,
    // so the output starts at 0.
    video.insertTimeRange(range, asset, asset.tracksWithKind(TrackKind::Video).front(), MediaTime::zero());
    audio.insertTimeRange(range, asset, asset.tracksWithKind(TrackKind::Audio).front(), MediaTime::zero());

    // The timer starts before the session is made, so the measured time covers its set-up as well
    // as the encode.
    QElapsedTimer timer;
    timer.start();
    ExportSession session(composition, presetName1280x720);
    session.setOutputUrl(QUrl::fromLocalFile(dir.filePath("ours.mp4")));
    session.setOutputFileType(ExportSession::FileType::Mpeg4);
    session.setShouldOptimizeForNetworkUse(true);
    std::promise<void> done;
    session.exportAsynchronously([&done] { done.set_value(); });
    // Blocks until the completion handler sets the promise; the session's status is read only
    // after that.
    done.get_future().wait();
    const double ourSeconds = timer.nsecsElapsed() * 1e-9;
    if (session.status() != ExportSession::Status::Completed) {
        out << "export failed: " << session.errorText() << "\n";
        return 1;
    }

    // Each output is opened again to read its length, so a file longer or shorter than the cut
    // shows beside its time.
    const double ourDuration = Asset(QUrl::fromLocalFile(dir.filePath("ours.mp4"))).duration().seconds();
    const double peerDuration = Asset(QUrl::fromLocalFile(peerOutput)).duration().seconds();
    out << QString::asprintf("ffmpeg program : %.3f s  (output %.3f s long)\n", peerSeconds, peerDuration);
    out << QString::asprintf("ExportSession  : %.3f s  (output %.3f s long)\n", ourSeconds, ourDuration);
    const QByteArray ourSettings = x264Settings(dir.filePath("ours.mp4"));
    const QByteArray peerSettings = x264Settings(peerOutput);
    // "yes" needs equal and non-empty strings. Two files without settings text print NO, but since
    // they are equal they skip the detail lines below.
    out << "same x264 settings: " << (ourSettings == peerSettings && !ourSettings.isEmpty() ? "yes" : "NO") << "\n";
    if (ourSettings != peerSettings)
        out << "  ours:   " << ourSettings << "\n  ffmpeg: " << peerSettings << "\n";
    // For example, 10.5 s against 10.0 s prints 1.050, just on the target. The exit code is 0
    // whatever the ratio.
    out << QString::asprintf("ratio ExportSession / ffmpeg = %.3f  (target <= 1.05)\n", ourSeconds / peerSeconds);
    return 0;
}
