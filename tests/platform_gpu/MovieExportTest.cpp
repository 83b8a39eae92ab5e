// Re-encoding generated clips through the pipeline: the file source, a filter and the movie
// writer, checked on the files they produce.

#include "GpuTestSupport.h"
#include "MovieProbe.h"

#include "MediaFixture.h"
#include "platform/gpu/ColorInvertFilter.h"
#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/ImageInput.h"
#include "platform/gpu/MovieWriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace platform::gpu;
using platform::media::MediaTime;

namespace {

class MovieExport : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString clip(const QString& name, const fixtures::ClipOptions& options)
    {
        return fixtures::clipIn(m_dir, name, options);
    }

    // Source -> writer (straight, or through a filter), synchronized, audio passed through; waits
    // for the end of reading and finishes the file. Returns the source's progress at the end.
    float reencode(const QString& input, const QString& output, ImageOutput* filter = nullptr,
                   ImageConsumer* filterInput = nullptr)
    {
        FileMovieSource source(*m_queue, QUrl::fromLocalFile(input));
        auto writer = std::make_shared<MovieWriter>(*m_queue, output, QSize(1280, 720));
        if (filter) {
            source.addTarget(filterInput);
            filter->addTarget(writer.get());
        } else {
            source.addTarget(writer.get());
        }
        writer->setShouldPassthroughAudio(true);
        source.setAudioEncodingTarget(writer);
        source.enableSynchronizedEncodingUsingMovieWriter(writer);
        source.startProcessing();
        writer->startRecording();
        EXPECT_TRUE(QTest::qWaitFor([&] { return source.progress() == 1.0f; }, 60000));
        const float progress = source.progress();
        if (filter)
            filter->removeTarget(writer.get());   // the writer finishes inside the detach
        EXPECT_TRUE(QTest::qWaitFor([&] { return writer->isFinished(); }, 10000));
        return progress;
    }

    QTemporaryDir m_dir;
    // Where reencode runs: the queue of the backend the renderer chooses, unless a test says.
    platform::gpu::ProcessingQueue* m_queue = &gputest::queue();
};

void paintHalves(bool sideBySide, QImage& image)
{
    image.fill(Qt::red);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (sideBySide ? x >= image.width() / 2 : y >= image.height() / 2)
                image.setPixelColor(x, y, Qt::blue);
}

bool reddish(QColor c) { return c.red() > 180 && c.blue() < 80; }
bool bluish(QColor c) { return c.blue() > 180 && c.red() < 80; }

} // namespace

// Whatever the source's size and shape, the file is a QuickTime H.264 movie of exactly 1280 x 720
// with the whole picture fitted inside it, centred, the rest black: a 16:9 picture fills it.
TEST_F(MovieExport, everySourceSizeIsFittedInside1280x720WithBlackBars)
{
    struct Case { int width, height; bool sideBySide; platform::gpu::FilterBackend backend; };
    using platform::gpu::FilterBackend;
    for (const Case c : {Case{1920, 1080, true, FilterBackend::Gpu}, Case{640, 480, true, FilterBackend::Gpu},
                         Case{1080, 1920, false, FilterBackend::Gpu}, Case{1920, 1080, true, FilterBackend::Cpu},
                         Case{640, 480, true, FilterBackend::Cpu}, Case{1080, 1920, false, FilterBackend::Cpu}}) {
        const bool onCpu = c.backend == FilterBackend::Cpu;
        SCOPED_TRACE(QStringLiteral("%1x%2 on the %3").arg(c.width).arg(c.height).arg(onCpu ? "CPU" : "GPU").toStdString());
        m_queue = &gputest::queueOn(c.backend);
        fixtures::ClipOptions options;
        options.width = c.width;
        options.height = c.height;
        options.frameCount = 4;
        options.paint = [&](int, QImage& image) { paintHalves(c.sideBySide, image); };
        const QString out = path(QStringLiteral("out-%1x%2-%3.mp4").arg(c.width).arg(c.height).arg(onCpu));
        EXPECT_EQ(reencode(clip(QStringLiteral("in-%1x%2.mp4").arg(c.width).arg(c.height), options), out), 1.0f);

        const auto probe = gputest::probeMovie(out, true);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.majorBrand, QByteArray("qt  "));
        EXPECT_EQ(probe.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probe.width, 1280);
        EXPECT_EQ(probe.height, 720);
        ASSERT_EQ(probe.pictures.size(), size_t(options.frameCount));
        const QImage& picture = probe.pictures.back();
        // The picture's width inside the frame: all of it for 16:9, 960 for 4:3, 406 for 9:16.
        const int shown = c.width * 720 >= c.height * 1280 ? 1280 : int(2 * std::lround(720.0 * c.width / c.height / 2));
        const int left = (1280 - shown) / 2;
        auto black = [](QColor colour) { return colour.value() < 24; };
        if (left > 0) {
            EXPECT_TRUE(black(picture.pixelColor(left - 3, 360))) << "a bar left of the picture";
            EXPECT_TRUE(black(picture.pixelColor(1280 - left + 2, 360))) << "a bar right of the picture";
        }
        if (c.sideBySide) {   // the halves meet at the middle column, whatever the source's aspect
            EXPECT_TRUE(reddish(picture.pixelColor(620, 360)));
            EXPECT_TRUE(bluish(picture.pixelColor(660, 360)));
            EXPECT_TRUE(reddish(picture.pixelColor(left + 2, 2)));
            EXPECT_TRUE(bluish(picture.pixelColor(1277 - left, 717)));
        } else {              // a portrait picture keeps its shape, top stays top
            EXPECT_TRUE(reddish(picture.pixelColor(640, 340)));
            EXPECT_TRUE(bluish(picture.pixelColor(640, 380)));
            EXPECT_TRUE(reddish(picture.pixelColor(left + 2, 2)));
            EXPECT_TRUE(bluish(picture.pixelColor(1277 - left, 717)));
        }
    }
}

TEST_F(MovieExport, frameTimesAreKeptAndAudioIsCopiedByteForByte)
{
    fixtures::ClipOptions options;
    options.fpsNum = 25;
    options.frameCount = 40;
    options.audio = true;
    const QString in = clip(QStringLiteral("audio.mp4"), options);
    const QString out = path(QStringLiteral("audio-out.mp4"));
    ColorInvertFilter filter(gputest::queue());
    EXPECT_EQ(reencode(in, out, &filter, &filter), 1.0f);

    const auto source = gputest::probeMovie(in);
    const auto written = gputest::probeMovie(out);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.audioTracks, 1);
    ASSERT_EQ(written.videoTimes.size(), source.videoTimes.size());
    // Every frame keeps its time, relative to the session's start.
    const double shift = written.videoTimes.front() - source.videoTimes.front();
    EXPECT_LT(std::abs(shift), 0.05);
    for (size_t i = 0; i < source.videoTimes.size(); ++i)
        EXPECT_NEAR(written.videoTimes[i] - shift, source.videoTimes[i], 1e-4) << i;
    ASSERT_FALSE(source.audioPackets.empty());
    EXPECT_EQ(written.audioPackets, source.audioPackets);
}

TEST_F(MovieExport, noAudioTrackWithoutSourceAudio)
{
    fixtures::ClipOptions options;
    options.frameCount = 10;
    const QString in = clip(QStringLiteral("silent.mp4"), options);
    const QString out = path(QStringLiteral("silent-out.mp4"));
    reencode(in, out);
    const auto source = gputest::probeMovie(in);
    const auto written = gputest::probeMovie(out);
    EXPECT_EQ(written.audioTracks, 0);
    EXPECT_EQ(written.videoTimes, source.videoTimes);   // no audio: the times are the source's exactly
}

TEST_F(MovieExport, invalidAndRepeatedTimesAreLeftOut)
{
    const QString out = path(QStringLiteral("repeats.mov"));
    {
        MovieWriter writer(gputest::queue(), out, QSize(320, 240));
        ImageInput input(gputest::queue());
        input.addTarget(&writer);
        writer.startRecording();
        const QImage picture = gputest::filled(QSize(64, 48), Qt::green);
        for (const MediaTime& t : {MediaTime::make(0, 30), MediaTime::make(1, 30), MediaTime::make(1, 30),
                                   MediaTime::make(2, 60), MediaTime::invalid(), MediaTime::make(2, 30),
                                   MediaTime::indefinite(), MediaTime::make(3, 30)})
            input.processImage(picture, t);
        writer.finishRecording();
        EXPECT_TRUE(writer.isFinished());
    }
    const auto probe = gputest::probeMovie(out);
    ASSERT_EQ(probe.videoTimes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(probe.videoTimes[i], double(i) / 30, 1e-6);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
}

// A source's thread may hold the writer's last handle: a writer released unfinished there is
// cancelled, leaving nothing at its path, and its read-back GL thread is taken down on the main
// thread afterwards.
TEST_F(MovieExport, aWriterReleasedUnfinishedOnAnotherThreadLeavesNothing)
{
    const QString out = path(QStringLiteral("released.mov"));
    auto writer = std::make_shared<MovieWriter>(gputest::queue(), out, QSize(320, 240));
    {
        ImageInput input(gputest::queue());
        input.addTarget(writer.get());
        writer->startRecording();
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return writer->isReadyForMoreVideo(); }, 5000));
            input.processImage(gputest::filled(QSize(320, 240), Qt::green), MediaTime::make(i, 30));
        }
    }
    std::thread([last = std::move(writer)]() mutable { last.reset(); }).join();
    QCoreApplication::sendPostedEvents();   // the queued clean-up of the read-back queue
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The movie is written beside its path and takes its place only when finished whole: an earlier
// file there is replaced by a finished movie (which has a new file's mode) and kept by a cancelled
// one; a folder that does not exist fails at once, with the reason.
TEST_F(MovieExport, aMovieReplacesTheFileAtItsPathOnlyWhenFinished)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "cancelled");
        const QString out = path(finish ? QStringLiteral("finished.mov") : QStringLiteral("cancelled.mov"));
        {
            QFile earlier(out);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
            ASSERT_TRUE(earlier.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        MovieWriter writer(gputest::queue(), out, QSize(320, 240));
        ImageInput input(gputest::queue());
        input.addTarget(&writer);
        writer.startRecording();
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return writer.isReadyForMoreVideo(); }, 5000));
            input.processImage(gputest::filled(QSize(320, 240), Qt::green), MediaTime::make(i, 30));
        }
        const QStringList beside = QDir(m_dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(beside.size(), 1);
        QFile read(out);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray("earlier"));
        read.close();
        if (finish)
            writer.finishRecording();
        else
            writer.cancelRecording();
        EXPECT_TRUE(writer.isFinished());
        EXPECT_EQ(writer.isCompleted(), finish);
        EXPECT_TRUE(writer.errorText().isEmpty());
        EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), QStringList());
        if (finish) {
            EXPECT_EQ(gputest::probeMovie(out).decodedFrames, 10);
            // A new file's mode: 0666 less the umask (read without changing it).
            QFile status(QStringLiteral("/proc/self/status"));
            ASSERT_TRUE(status.open(QIODevice::ReadOnly));
            const QByteArray text = status.readAll();
            const int at = text.indexOf("Umask:");
            ASSERT_GE(at, 0);
            const mode_t mask = mode_t(text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().toUInt(nullptr, 8));
            struct stat info {};
            ASSERT_EQ(stat(QFile::encodeName(out).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        } else {
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll(), QByteArray("earlier"));
        }
    }

    MovieWriter nowhere(gputest::queue(), path(QStringLiteral("missing/out.mov")), QSize(320, 240));
    EXPECT_TRUE(nowhere.isFinished());
    EXPECT_FALSE(nowhere.isCompleted());
    EXPECT_TRUE(nowhere.errorText().contains(QStringLiteral("No such file or directory")))
        << nowhere.errorText().toStdString();
}

// The file is written in one-second fragments: a copy cut off part-way (as a crash would leave
// it) still decodes up to the cut.
TEST_F(MovieExport, aFileCutOffPartWayStillPlaysUpToTheCut)
{
    const QString out = path(QStringLiteral("whole.mov"));
    {
        MovieWriter writer(gputest::queue(), out, QSize(320, 240));
        ImageInput input(gputest::queue());
        input.addTarget(&writer);
        writer.startRecording();
        for (int i = 0; i < 120; ++i) {   // 4 s at 30 fps
            ASSERT_TRUE(QTest::qWaitFor([&] { return writer.isReadyForMoreVideo(); }, 5000));
            input.processImage(gputest::filled(QSize(320, 240), QColor::fromHsv(i * 3, 200, 200)),
                               MediaTime::make(i, 30));
        }
        writer.finishRecording();
    }
    QFile whole(out);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = path(QStringLiteral("cut.mov"));
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(bytes.left(bytes.size() * 6 / 10));
    cutFile.close();

    const auto probe = gputest::probeMovie(cut);
    ASSERT_TRUE(probe.opened);
    EXPECT_GE(probe.decodedFrames, 30);
    EXPECT_LT(probe.decodedFrames, 120);
    EXPECT_EQ(gputest::probeMovie(out).decodedFrames, 120);
}

TEST_F(MovieExport, progressRunsFromZeroToExactlyOne)
{
    fixtures::ClipOptions options;
    options.frameCount = 45;
    const QString in = clip(QStringLiteral("progress.mp4"), options);
    FileMovieSource source(gputest::queue(), QUrl::fromLocalFile(in));
    gputest::RecordingTarget target;
    source.addTarget(&target);
    EXPECT_EQ(source.progress(), 0.0f);
    std::vector<float> seen;
    source.startProcessing();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen.push_back(source.progress());
        return source.progress() == 1.0f;
    }, 30000));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end() - 1, [](float p) { return p < 1.0f; }));
    EXPECT_EQ(target.frameCount(), options.frameCount);
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.endCount() == 1; }, 10000));
    EXPECT_NE(target.lastEndThread(), QThread::currentThread());   // signalled on the queue
}

// A file that cannot be read fails at once: the failure block gets the reason (on the source's
// thread), the progress stays 0 and no end of processing is signalled.
TEST_F(MovieExport, anUnreadableFileFailsWithItsReasonAndSignalsNothing)
{
    const QString fake = path(QStringLiteral("fake.mp4"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a movie");
    file.close();
    FileMovieSource source(gputest::queue(), QUrl::fromLocalFile(fake));
    gputest::RecordingTarget target;
    source.addTarget(&target);
    std::atomic<int> failures{0};
    source.setFailureBlock([&](const platform::media::ExportFailure&) { ++failures; });
    source.startProcessing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 10000));
    EXPECT_TRUE(source.errorText().contains(QStringLiteral("cannot read"))) << source.errorText().toStdString();
    EXPECT_EQ(source.progress(), 0.0f);
    gputest::queue().runSync([] {});
    EXPECT_EQ(target.endCount(), 0);
    EXPECT_EQ(failures, 1);
}

TEST_F(MovieExport, cancelStopsFramesSignalsTheEndAndKeepsTargets)
{
    fixtures::ClipOptions options;
    options.frameCount = 90;
    const QString in = clip(QStringLiteral("cancel.mp4"), options);
    FileMovieSource source(gputest::queue(), QUrl::fromLocalFile(in));
    source.setPlayAtActualSpeed(true);   // 3 s at its own speed: still running when cancelled
    gputest::RecordingTarget target;
    source.addTarget(&target);
    source.startProcessing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.frameCount() >= 3; }, 10000));
    source.cancelProcessing();
    EXPECT_EQ(target.endCount(), 1);
    EXPECT_EQ(target.lastEndThread(), QThread::currentThread());
    EXPECT_EQ(source.progress(), 0.0f);
    EXPECT_EQ(source.targets().size(), 1u);
    const int frames = target.frameCount();
    EXPECT_LT(frames, 90);
    QTest::qWait(200);
    EXPECT_EQ(target.frameCount(), frames);
}

// The re-encode's ending: the filter has long passed its one end signal on (to the preview), so
// the writer keeps its file open until it is detached; the detach runs its completion, which
// finishes the file before the detach returns, on the main thread.
TEST_F(MovieExport, detachingTheWriterRunsItsCompletionWhichFinishesTheFile)
{
    fixtures::ClipOptions options;
    options.frameCount = 10;
    const QString in = clip(QStringLiteral("detach.mp4"), options);
    const QString out = path(QStringLiteral("detach-out.mp4"));
    ColorInvertFilter filter(gputest::queue());
    ImageInput earlier(gputest::queue());
    earlier.addTarget(&filter);
    earlier.endProcessing();   // the filter's one end signal is spent

    FileMovieSource source(gputest::queue(), QUrl::fromLocalFile(in));
    auto writer = std::make_shared<MovieWriter>(gputest::queue(), out, QSize(1280, 720));
    source.addTarget(&filter);
    filter.addTarget(writer.get());
    source.enableSynchronizedEncodingUsingMovieWriter(writer);
    int completions = 0;
    QThread* completionThread = nullptr;
    writer->setCompletionBlock([&] {
        ++completions;
        completionThread = QThread::currentThread();
        filter.removeTarget(writer.get());   // already detached: nothing happens
        writer->finishRecording();
    });
    source.startProcessing();
    writer->startRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.progress() == 1.0f; }, 30000));
    QTest::qWait(100);
    EXPECT_FALSE(writer->isFinished());
    EXPECT_EQ(completions, 0);

    filter.removeTarget(writer.get());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completionThread, QThread::currentThread());
    EXPECT_TRUE(writer->isFinished());
    filter.removeTarget(writer.get());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(gputest::probeMovie(out).decodedFrames, options.frameCount);
}
