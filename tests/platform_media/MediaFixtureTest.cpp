// The clip maker writes what it is asked for, as told by a reader that shares none of our code:
// the ffprobe program, counting the pictures its decoder gives and reading the container's length.
#include "MediaFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Probed {
    int frames = -1;
    double seconds = -1;
};

// The decoded picture count of the first video stream and the container's duration.
Probed ffprobe(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames:format=duration"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1"), path});
    Probed result;
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return result;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("nb_read_frames="))
            result.frames = line.mid(15).toInt();
        else if (line.startsWith("duration="))
            result.seconds = line.mid(9).toDouble();
    }
    return result;
}

} // namespace

TEST(MediaFixture, ClipsHoldEveryFrameTheyWereAskedFor)
{
    QTemporaryDir dir;
    fixtures::ClipOptions one;
    one.frameCount = 1;
    fixtures::ClipOptions sounding;
    sounding.frameCount = 12;
    sounding.audio = true;
    fixtures::ClipOptions quickTime;
    quickTime.frameCount = 25;
    quickTime.fpsNum = 25;
    quickTime.container = fixtures::Container::QuickTime;
    fixtures::ClipOptions ntsc;
    ntsc.frameCount = 7;
    ntsc.fpsNum = 30000;
    ntsc.fpsDen = 1001;
    int n = 0;
    for (const fixtures::ClipOptions& options : {one, sounding, quickTime, ntsc}) {
        SCOPED_TRACE(testing::Message() << options.frameCount << " frames at " << options.fpsNum << "/" << options.fpsDen);
        const QString path = fixtures::clipIn(dir, QStringLiteral("clip%1.mp4").arg(n++), options);
        const Probed probed = ffprobe(path);
        EXPECT_EQ(probed.frames, options.frameCount);
        // The container's length is the video's (the sound is as long; its encoder's priming is
        // cut by the edit list), to the millisecond the container rounds to.
        EXPECT_NEAR(probed.seconds, fixtures::clipSeconds(options), 0.0015);
    }

    // Asked for, the last picture lasts nothing: the container ends where it begins.
    fixtures::ClipOptions openEnded;
    openEnded.frameCount = 10;
    openEnded.lastFrameLastsNothing = true;
    const Probed probed = ffprobe(fixtures::clipIn(dir, QStringLiteral("open-ended.mp4"), openEnded));
    EXPECT_NEAR(probed.seconds, 9.0 / 30, 0.0015);
}
