// The preview source on a playing player item: frames in step with the player, one timing line
// per frame, and cancel.

#include "GpuTestSupport.h"

#include "LogCapture.h"
#include "MediaFixture.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace platform::gpu;
using platform::media::Player;
using platform::media::PlayerItem;

// Plays a 2 s clip with the benchmark on and checks that the source follows the player's clock,
// that cancelling signals the end once on the calling thread while keeping its targets, and that
// no frame arrives afterwards.
TEST(PlayerItemMovieSource, deliversThePlayersFramesAndCancels)
{
    QTemporaryDir dir;
    fixtures::ClipOptions options;
    options.frameCount = 60;   // 2 s
    const QString path = dir.filePath(QStringLiteral("preview.mp4"));
    ASSERT_TRUE(fixtures::makeClip(path, options));

    fixtures::LogCapture log;
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(path));
    Player player(item);
    // The source reads from the same item the player drives, so both share one current time.
    PlayerItemMovieSource source(gputest::queue(), item);
    source.setPlayAtActualSpeed(true);
    source.setRunBenchmark(true);
    gputest::RecordingTarget target;
    source.addTarget(&target);
    source.startProcessing();
    player.play();

    // Ten frames is enough to compare against the player's clock; the bound below is the item's
    // time in seconds times 30 fps, plus a margin of two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.frameCount() >= 10; }, 10000));
    // The frames follow the player's clock: none is ahead of the item's time.
    EXPECT_LE(target.frameCount(), int(item->currentTime().seconds() * 30) + 2);

    source.cancelProcessing();
    const int frames = target.frameCount();
    EXPECT_EQ(target.endCount(), 1);
    EXPECT_EQ(target.lastEndThread(), QThread::currentThread());
    EXPECT_EQ(source.targets().size(), 1u);
    // With the benchmark on, each delivered frame logs exactly one timing line, so the log count
    // must equal the frames received.
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Current frame time : ")), frames);
    // The pause lets any frame already in flight arrive, so an unchanged count shows that
    // cancelling stopped delivery.
    QTest::qWait(200);
    EXPECT_EQ(target.frameCount(), frames);
}

// An item that is never played still has its current frame delivered, once; the 300 ms wait shows
// no repeats follow.
TEST(PlayerItemMovieSource, aPausedItemShowsItsFrameOnce)
{
    QTemporaryDir dir;
    fixtures::ClipOptions options;
    options.frameCount = 30;
    const QString path = dir.filePath(QStringLiteral("paused.mp4"));
    ASSERT_TRUE(fixtures::makeClip(path, options));
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(path));
    Player player(item);   // never played
    PlayerItemMovieSource source(gputest::queue(), item);
    gputest::RecordingTarget target;
    source.addTarget(&target);
    source.startProcessing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.frameCount() == 1; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(target.frameCount(), 1);
}
