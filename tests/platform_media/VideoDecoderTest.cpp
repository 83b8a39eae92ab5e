// The player item's decoder against its clock: ahead of the clock it queues every picture; once a
// picture comes out after the next one is due, it leaves out the unreferenced pictures (those that
// would be shown late or not at all) and still ends on the last picture.

#include "platform/media/FFmpeg.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoFrameQueue.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform::media;

TEST(VideoDecoder, behindTheClockItLeavesOutUnreferencedPicturesOnly)
{
    // x264's default preset, as most files are made: B-pictures, some of them unreferenced.
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("moving.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=320x240:rate=30", "-frames:v", "60", "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    const double lastSeconds = 59.0 / 30.0;

    struct Case {
        const char* name;
        double clockSeconds;   // where the clock stands (still) while the clip is decoded
        bool everyPicture;
    };
    for (const Case& c : {Case{"ahead of the clock", 0.0, true}, Case{"behind the clock", 100.0, false}}) {
        SCOPED_TRACE(c.name);
        QString error;
        InputFormatPtr input = openInput(QUrl::fromLocalFile(clip), &error);
        ASSERT_TRUE(input) << error.toStdString();
        const int stream = bestStream(input.get(), AVMEDIA_TYPE_VIDEO);
        ASSERT_GE(stream, 0);

        auto clock = std::make_shared<PlaybackClock>([] { return qint64(0); });
        clock->seek(MediaTime::make(qint64(c.clockSeconds * 1000), 1000));
        VideoFrameQueue queue(clock, 100);   // room for every picture: the decoder never waits
        std::atomic<int> pushed{0};
        queue.setOnFramePushed([&] { ++pushed; });
        queue.setWanted(true);
        VideoDecoder decoder(input.get(), stream, queue);
        std::thread decoding([&] { decoder.run(); });
        const auto last = [&] {
            const VideoFrameQueue::Entry entry = queue.frameFor(MediaTime::make(1000, 1));
            return entry.frame ? entry.frame->presentationTime.seconds() : -1.0;
        };
        const bool reachedTheEnd = QTest::qWaitFor([&] { return last() > lastSeconds - 1e-3; }, 20000);
        queue.stop();
        decoding.join();
        ASSERT_TRUE(reachedTheEnd);
        if (c.everyPicture) {
            EXPECT_EQ(pushed.load(), 60);
        } else {
            EXPECT_LT(pushed.load(), 50);
            EXPECT_GT(pushed.load(), 10);   // the referenced pictures are all there
        }
    }
}
