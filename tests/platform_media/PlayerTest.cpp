// The player, its items and the video output on generated clips, with the real FFmpeg decoders and
// (where the machine has one) the real audio device.

#include "platform/media/Asset.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemVideoOutput.h"

#include "MediaFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform::media;

namespace {

constexpr int waitMs = 10000;

class PlayerTest : public ::testing::Test {
protected:
    QString makeClip(const QString& name, const fixtures::ClipOptions& options)
    {
        return fixtures::clipIn(m_dir, name, options);
    }
    // 2 s at 30 fps, numbered frames, a key frame every 30 frames.
    QString numberedClip(bool audio = false)
    {
        fixtures::ClipOptions options;
        options.frameCount = 60;
        options.gopFrames = 30;
        options.audio = audio;
        options.paint = [](int i, QImage& image) { image.fill(fixtures::numberedColour(i)); };
        return makeClip(audio ? "numbered-audio.mp4" : "numbered.mp4", options);
    }
    // How far the player's clock moved over a stretch of real time that lasts until moved(advance)
    // holds, and the bounds of that stretch: between the clock's two readings at least `shortest`
    // and at most `longest` seconds passed, so a clock at rate r advanced by between r * shortest
    // and r * longest, however slowly the machine runs.
    struct Stretch {
        double advanced = 0;
        double shortestSeconds = 0;
        double longestSeconds = 0;
    };
    static Stretch measureUntil(const Player& player, const std::function<bool(double advanced)>& moved)
    {
        QElapsedTimer wall;
        wall.start();
        const double first = player.currentTime().seconds();
        const qint64 afterFirst = wall.nsecsElapsed();
        (void)QTest::qWaitFor([&] { return moved(player.currentTime().seconds() - first); }, waitMs);
        const qint64 beforeLast = wall.nsecsElapsed();
        const double last = player.currentTime().seconds();
        const qint64 afterLast = wall.nsecsElapsed();
        return {last - first, double(beforeLast - afterFirst) * 1e-9, double(afterLast) * 1e-9};
    }
    // Whether a clock at rate ran through stretch, within the tolerance of the sound's corrections.
    static ::testing::AssertionResult ranAtRate(const Stretch& stretch, double rate)
    {
        constexpr double tolerance = 0.06;
        if (stretch.advanced >= rate * stretch.shortestSeconds - tolerance
            && stretch.advanced <= rate * stretch.longestSeconds + tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "advanced " << stretch.advanced << " s in between "
                                             << stretch.shortestSeconds << " and " << stretch.longestSeconds
                                             << " s of real time at rate " << rate;
    }
    static bool waitUntilSettled(const PlayerItem& item)
    {
        return QTest::qWaitFor([&] { return item.status() != PlayerItem::Status::Unknown; }, waitMs);
    }
    // Waits for the frame the output has for the item's current time.
    static VideoFramePtr waitForFrame(PlayerItemVideoOutput& output, const MediaTime& at)
    {
        VideoFramePtr frame;
        (void)QTest::qWaitFor([&] {
            if (output.hasNewFrameForItemTime(at))
                frame = output.copyFrameForItemTime(at);
            return frame != nullptr;
        }, waitMs);
        return frame;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PlayerTest, ItemsBecomeReadyOrFailAndReportItThroughTheSignal)
{
    const QString good = numberedClip();
    const QString fake = m_dir.filePath("fake.mp4");
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no movie in here");
    file.close();
    // Opens as a lyrics file: a subtitle track, nothing to play.
    const QString lyrics = m_dir.filePath("lyrics.mp4");
    QFile lyricsFile(lyrics);
    ASSERT_TRUE(lyricsFile.open(QIODevice::WriteOnly));
    lyricsFile.write("[ti:Song]\n[00:01.00]la la la\n[00:02.50]la la\n");
    lyricsFile.close();

    struct Case {
        QUrl url;
        PlayerItem::Status expected;
    };
    for (const Case& c : {Case{QUrl::fromLocalFile(good), PlayerItem::Status::ReadyToPlay},
                          Case{QUrl::fromLocalFile(fake), PlayerItem::Status::Failed},
                          Case{QUrl::fromLocalFile(lyrics), PlayerItem::Status::Failed},
                          Case{QUrl::fromLocalFile(m_dir.filePath("missing.mp4")), PlayerItem::Status::Failed},
                          Case{QUrl(), PlayerItem::Status::Failed}}) {
        auto item = std::make_shared<PlayerItem>(c.url);
        QObject receiver;
        std::vector<PlayerItem::Status> reports;
        QObject::connect(item.get(), &PlayerItem::statusChanged, &receiver,
                         [&](PlayerItem::Status s) { reports.push_back(s); }, Qt::QueuedConnection);
        EXPECT_EQ(item->status(), PlayerItem::Status::Unknown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, waitMs)) << c.url.toString().toStdString();
        EXPECT_EQ(reports, std::vector<PlayerItem::Status>{c.expected});
        EXPECT_EQ(item->status(), c.expected);
        if (c.expected == PlayerItem::Status::ReadyToPlay) {
            EXPECT_EQ(item->duration(), Asset(c.url).duration());
        } else {
            EXPECT_FALSE(item->duration().isValid());
            EXPECT_EQ(item->currentTime().seconds(), 0.0);
            EXPECT_FALSE(item->errorText().isEmpty());
        }
    }
}

TEST_F(PlayerTest, PlayPauseAndRateMoveTheClock)
{
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(numberedClip(true)));
    Player player(item);
    ASSERT_TRUE(waitUntilSettled(*item));
    EXPECT_EQ(player.rate(), 0.0f);
    QTest::qWait(150);
    EXPECT_EQ(player.currentTime().seconds(), 0.0) << "a paused player stands still";

    player.play();
    EXPECT_EQ(player.rate(), 1.0f);
    EXPECT_TRUE(ranAtRate(measureUntil(player, [](double advanced) { return advanced > 0.3; }), 1.0));

    player.pause();
    EXPECT_EQ(player.rate(), 0.0f);
    const MediaTime paused = player.currentTime();
    QTest::qWait(200);
    EXPECT_EQ(player.currentTime(), paused);
    EXPECT_EQ(item->currentTime(), paused) << "the player's time is its item's";

    player.setRate(2.0f);
    EXPECT_TRUE(ranAtRate(measureUntil(player, [](double advanced) { return advanced > 0.6; }), 2.0));

    for (float bad : {-1.0f, NAN}) {
        player.setRate(bad);
        EXPECT_EQ(player.rate(), 0.0f);
    }
    player.setVolume(0.25f);
    EXPECT_EQ(player.volume(), 0.25f);
    player.setVolume(3.0f);
    EXPECT_EQ(player.volume(), 1.0f);
}

TEST_F(PlayerTest, WithAnOutputTheClockWaitsForTheFirstPicture)
{
    // Large enough that decoding the first picture takes a noticeable while.
    fixtures::ClipOptions options;
    options.width = 1280;
    options.height = 720;
    const QUrl url = QUrl::fromLocalFile(makeClip("first-picture.mp4", options));
    {
        // Started before the item: no hold of its clock can have lasted longer than this.
        QElapsedTimer sinceMade;
        sinceMade.start();
        auto item = std::make_shared<PlayerItem>(url);
        auto output = std::make_shared<PlayerItemVideoOutput>();
        item->addOutput(output);
        Player player(item);
        player.play();
        // Looked at without pause: whenever the clock is seen past 0, its picture must be queued.
        QElapsedTimer timer;
        timer.start();
        MediaTime moved = MediaTime::zero();
        while (moved.seconds() <= 0.0 && timer.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            moved = item->currentTime();
        }
        const qint64 movedWithinMs = sinceMade.elapsed();
        ASSERT_GT(moved.seconds(), 0.0);
        // The hold lifts by itself at its limit, so a first picture slower than that (a loaded
        // machine, a sanitizer build) lets the clock run without it; before the limit only the
        // picture can have released the clock.
        if (movedWithinMs < PlaybackClock::holdLimitMs)
            EXPECT_NE(output->copyFrameForItemTime(moved), nullptr) << "the clock ran before the first picture";
        else
            RecordProperty("heldToTheLimit", int(movedWithinMs));
        EXPECT_EQ(item->status(), PlayerItem::Status::ReadyToPlay);
    }
    // Without an output nothing holds the clock back.
    auto item = std::make_shared<PlayerItem>(url);
    Player player(item);
    ASSERT_TRUE(waitUntilSettled(*item));
    player.play();
    EXPECT_TRUE(ranAtRate(measureUntil(player, [](double advanced) { return advanced > 0.3; }), 1.0));
}

TEST_F(PlayerTest, SeekLandsOnTheFrameAtTheRequestedTime)
{
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(numberedClip()));
    Player player(item);
    auto output = std::make_shared<PlayerItemVideoOutput>();
    item->addOutput(output);
    item->addOutput(output); // twice is once

    // Before any seek: the first frame.
    VideoFramePtr first = waitForFrame(*output, output->currentItemTime());
    ASSERT_TRUE(first);
    EXPECT_EQ(fixtures::frameNumberOf(first->image), 0);
    EXPECT_EQ(first->seconds(), 0.0);
    EXPECT_EQ(first->image.size(), QSize(320, 240));
    EXPECT_EQ(first->image.format(), QImage::Format_RGBA8888);
    EXPECT_FALSE(output->hasNewFrameForItemTime(output->currentItemTime())) << "handed out already";

    // Exactly on a frame, between two frames, before and after the key frame at 30, and back.
    struct Case {
        MediaTime to;
        int frame;
    };
    for (const Case& c : {Case{MediaTime::make(37, 30), 37}, Case{MediaTime::make(750, 600), 37},
                          Case{MediaTime::make(29, 30), 29}, Case{MediaTime::make(59, 30), 59},
                          Case{MediaTime::make(1, 30), 1}}) {
        player.seekToTime(c.to);
        EXPECT_EQ(player.currentTime(), c.to) << "a paused player stands where it was sought";
        VideoFramePtr frame = waitForFrame(*output, output->currentItemTime());
        ASSERT_TRUE(frame) << c.to.seconds();
        EXPECT_EQ(fixtures::frameNumberOf(frame->image), c.frame) << c.to.seconds();
        EXPECT_DOUBLE_EQ(frame->seconds(), c.frame / 30.0);
    }

    // Beyond the end: the time stops at the duration and the last frame shows.
    player.seekToTime(MediaTime::make(100, 1));
    EXPECT_EQ(player.currentTime(), item->duration());
    VideoFramePtr last = waitForFrame(*output, output->currentItemTime());
    ASSERT_TRUE(last);
    EXPECT_EQ(fixtures::frameNumberOf(last->image), 59);

    item->removeOutput(output);
    EXPECT_FALSE(output->currentItemTime().isValid());
}

// The player's timeline is the export's: it starts at the first picture or sound (an MP4 whose
// edit list starts with 10 s of nothing), and an AVI's B-frames, whose packets carry decode times
// only, show at the time they were made for (a white picture at 1 s), not a frame late.
TEST_F(PlayerTest, SeekingFindsThePictureOfTheOneTimelineWhateverTheFileStates)
{
    const auto ffmpeg = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    const QString editList = m_dir.filePath(QStringLiteral("edit-list.mp4"));
    ASSERT_TRUE(ffmpeg({"-itsoffset", "10", "-i", numberedClip(), "-c", "copy", editList}));
    const QString avi = m_dir.filePath(QStringLiteral("b-frames.avi"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=black:size=320x240:rate=24,drawbox=color=white:t=fill:enable='eq(n,24)'",
                        "-t", "2", "-c:v", "mpeg4", "-bf", "2", "-q:v", "3", avi}));
    struct Case {
        const char* what;
        QString path;
        double duration;
        MediaTime to;
        std::function<bool(const QImage&)> expected;
        double seconds;
    };
    const auto isWhite = [](const QImage& image) { return qGray(image.pixel(160, 120)) > 128; };
    const Case cases[] = {
        {"edit list: frame 30", editList, 2.0, MediaTime::make(1, 1),
         [](const QImage& image) { return fixtures::frameNumberOf(image) == 30; }, 1.0},
        {"AVI: the white picture", avi, 2.0, MediaTime::make(1, 1), isWhite, 1.0},
        {"AVI: the picture before it", avi, 2.0, MediaTime::make(99, 100),
         [&](const QImage& image) { return !isWhite(image); }, 23.0 / 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(c.path));
        Player player(item);
        auto output = std::make_shared<PlayerItemVideoOutput>();
        item->addOutput(output);
        ASSERT_TRUE(waitUntilSettled(*item));
        EXPECT_NEAR(item->duration().seconds(), c.duration, 0.05);
        player.seekToTime(c.to);
        VideoFramePtr frame = waitForFrame(*output, output->currentItemTime());
        ASSERT_TRUE(frame);
        EXPECT_TRUE(c.expected(frame->image));
        EXPECT_NEAR(frame->seconds(), c.seconds, 1e-3);
    }
}

TEST_F(PlayerTest, PlayingHandsOutFramesInOrderAsTheClockReachesThem)
{
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(numberedClip()));
    Player player(item);
    auto output = std::make_shared<PlayerItemVideoOutput>();
    int wakeUps = 0;
    QObject receiver;
    QObject::connect(output.get(), &PlayerItemVideoOutput::newFrameAvailable, &receiver, [&] { ++wakeUps; },
                     Qt::QueuedConnection);
    item->addOutput(output);
    ASSERT_TRUE(waitUntilSettled(*item));
    player.setRate(2.0f);
    std::vector<int> shown;
    (void)QTest::qWaitFor([&] {
        const MediaTime now = output->currentItemTime();
        if (output->hasNewFrameForItemTime(now)) {
            VideoFramePtr frame = output->copyFrameForItemTime(now);
            EXPECT_LE(compare(frame->presentationTime, now), 0) << "no frame before its time";
            shown.push_back(fixtures::frameNumberOf(frame->image));
        }
        // On a loaded machine the clock can reach the end before the last pictures are decoded:
        // the last one is still handed out once it is.
        return item->isAtEnd() && !shown.empty() && shown.back() == 59;
    }, waitMs);
    ASSERT_TRUE(item->isAtEnd());
    ASSERT_GE(shown.size(), 10u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 59);
    EXPECT_GT(wakeUps, 0);
}

TEST_F(PlayerTest, AtTheEndTheTimeEqualsTheAssetDurationAndPlaybackStops)
{
    fixtures::ClipOptions silent;
    silent.frameCount = 12;
    fixtures::ClipOptions sounding = silent;
    sounding.audio = true; // audio priming makes the tracks' lengths differ from the video's
    fixtures::ClipOptions quickTime = silent;
    quickTime.container = fixtures::Container::QuickTime;
    quickTime.fpsNum = 25;
    int n = 0;
    for (const fixtures::ClipOptions& options : {silent, sounding, quickTime}) {
        const QUrl url = QUrl::fromLocalFile(makeClip(QStringLiteral("end%1.mp4").arg(n++), options));
        auto item = std::make_shared<PlayerItem>(url);
        Player player(item);
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->isAtEnd(); }, waitMs));
        const double durationSeconds = Asset(url).duration().seconds();
        EXPECT_EQ(item->currentTime().seconds(), durationSeconds);
        EXPECT_EQ(player.currentTime().seconds(), durationSeconds);
        EXPECT_EQ(compare(player.currentTime(), Asset(url).duration()), 0);
        EXPECT_EQ(player.rate(), 0.0f) << "playback stops at the end";
        QTest::qWait(100);
        EXPECT_EQ(item->currentTime().seconds(), durationSeconds) << "and stays there";

        // Sought back, it plays on at the rate that was asked for.
        player.seekToTime(MediaTime::zero());
        EXPECT_FALSE(item->isAtEnd());
        EXPECT_EQ(player.rate(), 1.0f);
    }
}

TEST_F(PlayerTest, ReplacingTheItemKeepsThePlayerAndItsRate)
{
    const QUrl url = QUrl::fromLocalFile(numberedClip());
    auto first = std::make_shared<PlayerItem>(url);
    Player player(first);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime().seconds() > 0.2; }, waitMs));

    auto second = std::make_shared<PlayerItem>(url);
    player.replaceCurrentItemWithPlayerItem(second);
    EXPECT_EQ(player.currentItem(), second);
    EXPECT_EQ(player.rate(), 1.0f);
    const MediaTime firstStoppedAt = first->currentTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->currentTime().seconds() > 0.2; }, waitMs));
    EXPECT_EQ(first->currentTime(), firstStoppedAt) << "the replaced item no longer plays";

    // A seek made before the new item is ready holds, as the rebuild of the preview relies on.
    auto third = std::make_shared<PlayerItem>(url);
    player.pause();
    player.replaceCurrentItemWithPlayerItem(third);
    player.seekToTime(MediaTime::make(600, 600));
    auto output = std::make_shared<PlayerItemVideoOutput>();
    third->addOutput(output);
    ASSERT_TRUE(waitUntilSettled(*third));
    EXPECT_EQ(player.currentTime(), MediaTime::make(1, 1));
    VideoFramePtr frame = waitForFrame(*output, output->currentItemTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(fixtures::frameNumberOf(frame->image), 30);

    player.replaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_EQ(player.currentItem(), nullptr);
    EXPECT_EQ(player.currentTime(), MediaTime::zero());
}

TEST_F(PlayerTest, TheEmptyAddressNeverBecomesReadyAndNothingFails)
{
    auto item = std::make_shared<PlayerItem>(QUrl());
    Player player(item);
    auto output = std::make_shared<PlayerItemVideoOutput>();
    item->addOutput(output);
    player.play();
    ASSERT_TRUE(waitUntilSettled(*item));
    EXPECT_EQ(item->status(), PlayerItem::Status::Failed);
    QTest::qWait(100);
    EXPECT_EQ(player.currentTime().seconds(), 0.0);
    EXPECT_FALSE(item->isAtEnd());
    EXPECT_FALSE(output->hasNewFrameForItemTime(output->currentItemTime()));
    EXPECT_FALSE(item->asset().isReadable());
}
