// The playback tick, the end of a video, the play button's cases, rebuilds and the speed tip.
#include "MainWindowFixture.h"

#include "platform/media/Player.h"
#include "platform/ui/Images.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Timer.h"
#include "shell/LSAltertView.h"
#include "shell/Translations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTranslator>

using platform::ui::buttonImageName;

namespace {

// Unknown is returned for any picture that fits neither shape, including one with too little ink
// to judge.
enum class Glyph { PauseBars, PlayTriangle, Unknown };

// The glyph a picture draws, told from where its ink lies: two full-height bars with a gap at the
// middle, or a shape inked at its middle that is tall at the left and narrows to the right. Ink is
// what stands out from the picture's corner (its background).
Glyph glyphOf(const QImage& picture)
{
    // Converting to ARGB32 lets pixelColor read alpha the same way whatever format the icon was
    // rendered in.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The top-left pixel is taken as the background. A glyph that reached that corner would be
    // misread.
    const QColor corner = image.pixelColor(0, 0);
    const auto ink = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        // A pixel is ink when its alpha differs from the corner's by more than 128, or its grey
        // level differs by more than 100.
        return std::abs(c.alpha() - corner.alpha()) > 128 || std::abs(qGray(c.rgb()) - qGray(corner.rgb())) > 100;
    };
    // box grows to the bounding rectangle of every ink pixel. Uniting a null QRect with the first
    // ink pixel yields that pixel.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y))
                box |= QRect(x, y, 1, 1);
    // A box under 6 px wide or tall is too small to judge.
    if (box.width() < 6 || box.height() < 6)
        return Glyph::Unknown;
    const auto inkHeight = [&](int x) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            count += ink(x, y) ? 1 : 0;
        return count;
    };
    const QPoint middle = box.center();
    // The two columns sit a sixth of the width in from each side. For a box 24 px wide they are
    // box.left()+4 and box.right()-4.
    const int left = inkHeight(box.left() + box.width() / 6);
    const int right = inkHeight(box.right() - box.width() / 6);
    // Pause bars: the middle is empty (the gap) and both side columns are inked over more than
    // four fifths of the height. For a box 24 px tall that is at least 20 rows.
    if (!ink(middle.x(), middle.y()) && left > box.height() * 4 / 5 && right > box.height() * 4 / 5)
        return Glyph::PauseBars;
    // Play triangle: the middle is inked and the left column is more than twice as tall as the
    // right, as a shape pointing right narrows.
    if (ink(middle.x(), middle.y()) && left > 2 * right)
        return Glyph::PlayTriangle;
    return Glyph::Unknown;
}

} // namespace

// The button shows what a press does: "Play", the image while the video plays, draws the pause
// bars; "Pause", the image while it stands still, draws the play triangle.
TEST(PlayButtonImages, PlayDrawsThePauseBarsAndPauseThePlayTriangle)
{
    // Each image is rendered and judged at 64 px and again at 28 px.
    for (const int side : {64, 28}) {
        EXPECT_EQ(glyphOf(platform::ui::imageNamed(QStringLiteral("Play")).pixmap(side).toImage()), Glyph::PauseBars) << side;
        EXPECT_EQ(glyphOf(platform::ui::imageNamed(QStringLiteral("Pause")).pixmap(side).toImage()), Glyph::PlayTriangle)
            << side;
    }
}

TEST_F(MainWindowTest, ThePlayButtonShowsThePauseBarsWhilePlayingAndThePlayTriangleWhileStill)
{
    fixtures::ClipOptions options;
    options.frameCount = 150;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    QWidget* button = vc().playButton();
    // Grabs the view's pixels under the button, mapped into view coordinates, so the judgement
    // covers what the window really draws there.
    const auto shown = [&] {
        return vc().view()->grab(QRect(button->mapTo(vc().view(), QPoint(0, 0)), button->size())).toImage();
    };
    ASSERT_EQ(vc().player()->rate(), 1.0f);
    const QImage playing = shown();
    EXPECT_EQ(glyphOf(playing), Glyph::PauseBars);
    // Clicking while playing pauses, so the rate must then read 0.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(vc().player()->rate(), 0.0f);
    const QImage still = shown();
    EXPECT_EQ(glyphOf(still), Glyph::PlayTriangle);
    // Enlarged screenshots are written only when the environment variable names a folder.
    if (const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        playing.scaled(playing.size() * 4).save(QDir(folder).filePath(QStringLiteral("play-button-playing.png")));
        still.scaled(still.size() * 4).save(QDir(folder).filePath(QStringLiteral("play-button-still.png")));
        window()->grab().save(QDir(folder).filePath(QStringLiteral("window-still.png")));
    }
}

TEST_F(MainWindowTest, StartUpPlayerNeverStartsTheTick)
{
    // The log is captured from here on. 500 ms without a "Complete:" line shows that the start-up
    // player never starts the tick.
    fixtures::LogCapture log;
    QTest::qWait(500);
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Complete:")), 0);
    EXPECT_EQ(vc().totalTime()->text(), QStringLiteral("00:00"));
}

TEST_F(MainWindowTest, TickFollowsPlaybackAndStopsAtTheEnd)
{
    fixtures::ClipOptions options;
    options.frameCount = 45; // 1.5 s
    fixtures::LogCapture log;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    // Once the bar passes 0.3 s, the current label still reads 00:00, because it shows whole
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().progressIndicator()->doubleValue() > 0.3; }, 10000));
    EXPECT_EQ(vc().currentTime()->text(), QStringLiteral("00:00"));
    // The bar's maximum is exactly the duration, not a rounded copy.
    EXPECT_EQ(vc().progressIndicator()->maxValue(), vc().durationTime());

    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.count(QStringLiteral("视频播放完了")), 1);
    // At the end the bar sits exactly on the duration. For a 1.5 s clip the label reads 00:01, so
    // seconds are cut rather than rounded.
    EXPECT_EQ(vc().progressIndicator()->doubleValue(), vc().durationTime());
    EXPECT_EQ(vc().currentTime()->text(), QStringLiteral("00:01"));
    EXPECT_FALSE(vc().isPlaying());
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    // The image name "Pause" is the one that draws the play triangle, as PlayButtonImages shows.
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    // The tick timer is only paused, so it stays available for a later replay.
    EXPECT_TRUE(vc().videoTimer()->isPaused());
    // The tick logs, ten times a second, the time it read: rising to the end. (How many ticks a
    // loaded machine runs in 1.5 s is its own affair.)
    const int ticks = log.countStartingWith(QStringLiteral("Complete:"));
    // At least two ticks are needed so the rising check below compares something.
    EXPECT_GE(ticks, 2);
    double previous = -1;
    for (const QString& line : log.lines()) {
        if (!line.startsWith(QStringLiteral("Complete:")))
            continue;
        // mid(9) skips the nine characters of "Complete:" and leaves the number.
        const double read = line.mid(9).toDouble();
        EXPECT_GE(read, previous);
        previous = read;
    }
    // %f prints six decimals: a 1.5 s duration gives "Complete:1.500000". At least one tick must
    // log exactly the duration.
    EXPECT_GE(log.count(QString::asprintf("Complete:%f", vc().durationTime())), 1);
    // After another 300 ms the count is unchanged, so the tick has stopped.
    QTest::qWait(300);
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Complete:")), ticks);
}

TEST_F(MainWindowTest, PlayButtonTogglesPauseAndResumeWhileTheTickRuns)
{
    fixtures::ClipOptions options;
    options.frameCount = 150;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    QTest::mouseClick(vc().playButton(), Qt::LeftButton);
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_FALSE(vc().isPlaying());
    const double at = vc().player()->currentTime().seconds();
    fixtures::LogCapture log;
    // The log capture starts after the pause, so both counted ticks come while the video stands
    // still.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) >= 2; }, 10000))
        << "still ticking";
    // Exact equality: the paused player's time has not moved at all while the tick ran.
    EXPECT_EQ(vc().player()->currentTime().seconds(), at);

    QTest::mouseClick(vc().playButton(), Qt::LeftButton);
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Play"));
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_TRUE(vc().isPlaying());

    // Any rate other than exactly 1 counts as paused.
    vc().player()->setRate(0.5f);
    // At rate 0.5 the action takes the resume branch and sets the rate to 1 instead of pausing.
    vc().playeOrPauseVideoAction(nullptr);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
}

TEST_F(MainWindowTest, ReplayAfterTheEndStartsOverAndTheNextRebuildStartsOverToo)
{
    // Long enough that the last rebuild below comes well before the end, however loaded the machine.
    fixtures::ClipOptions options;
    // At 30 frames a second, 150 frames last 5 s.
    options.frameCount = 150;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(waitForEnd());
    // After the end, the action replays: the play-over flag clears, the image is Play, and the
    // player restarts near 0 s.
    vc().playeOrPauseVideoAction(nullptr);
    EXPECT_FALSE(vc().isPlayOver());
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Play"));
    EXPECT_EQ(vc().pausedTime().seconds(), vc().durationTime()); // the end, kept
    EXPECT_LT(vc().player()->currentTime().seconds(), 0.5);
    // The replay reuses the existing status observation rather than adding one.
    EXPECT_EQ(vc().statusObservationCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 0.2; }, 10000));

    // The kept position equals the duration: the next rebuild keeps 0 s.
    vc().changeFilterWithButtonTag(0);
    // Being equal to the duration, the kept position is replaced by 0 s, stored with timescale
    // 600.
    EXPECT_EQ(vc().pausedTime(), platform::media::MediaTime::make(0, 600));
    // The rebuild restarts playback from near the start.
    EXPECT_LT(vc().player()->currentTime().seconds(), 0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 0.3; }, 10000));
    // And the one after that keeps the position again.
    const double before = vc().player()->currentTime().seconds();
    // This position is below the duration, so the next rebuild must keep it.
    ASSERT_LT(before, vc().durationTime());
    vc().changeFilterWithButtonTag(0);
    // The position is kept: after the rebuild the player is not behind where it was.
    EXPECT_GE(vc().player()->currentTime().seconds(), before);
}

TEST_F(MainWindowTest, FirstPlayAfterAnExportRebuildsFromTheKeptPosition)
{
    fixtures::ClipOptions options;
    options.frameCount = 150;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    // Waits past 0.5 s, then pauses directly on the player, so the kept position lies well inside
    // the clip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 0.5; }, 10000));
    vc().player()->pause();
    const double position = vc().player()->currentTime().seconds();
    // Setting the output flag makes the next action rebuild from the kept position instead of
    // plainly resuming.
    vc().setIsOutput(true);
    vc().playeOrPauseVideoAction(nullptr);
    EXPECT_FALSE(vc().isOutput());
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Play"));
    // The flag clears, pausedTime matches the paused position to 1e-6, and the player resumes
    // within 0.1 s of it at rate 1.
    EXPECT_NEAR(vc().pausedTime().seconds(), position, 1e-6);
    EXPECT_NEAR(vc().player()->currentTime().seconds(), position, 0.1);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
}

TEST_F(MainWindowTest, BothFlagsSetTakeReplayThenRebuildThenPause)
{
    fixtures::ClipOptions options;
    options.frameCount = 30;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(waitForEnd());
    vc().setIsOutput(true);
    // With both flags set, replay is taken first. The output flag stays set for the next press.
    vc().playeOrPauseVideoAction(nullptr); // replay
    EXPECT_FALSE(vc().isPlayOver());
    EXPECT_TRUE(vc().isOutput());
    // The second press takes the rebuild path and clears the output flag. Playback goes on, so
    // only the third press pauses.
    vc().playeOrPauseVideoAction(nullptr); // first play after the export: still playing
    EXPECT_FALSE(vc().isOutput());
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    vc().playeOrPauseVideoAction(nullptr); // now it pauses
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Pause"));
}

TEST_F(MainWindowTest, OpeningAfterTheEndKeepsThePlayOverFlag)
{
    fixtures::ClipOptions options;
    options.frameCount = 20;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(waitForEnd());
    options.frameCount = 150;
    openAndWaitForTick(clip(QStringLiteral("b.mp4"), options));
    // Opening a new clip after the end keeps the play-over flag. The new clip plays at rate 1
    // while the button still shows Pause.
    EXPECT_TRUE(vc().isPlayOver());
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    // Because the flag survived, this press takes the replay path and clears it.
    vc().playeOrPauseVideoAction(nullptr); // the replay path
    EXPECT_FALSE(vc().isPlayOver());
}

TEST_F(MainWindowTest, ClickOnTheProgressBarSeeksThere)
{
    fixtures::ClipOptions options;
    options.frameCount = 150; // 5 s
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    auto* bar = vc().progressIndicator();
    // A click three quarters across a 5 s bar asks for 3.75 s, with 0.3 s allowed either way.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
    EXPECT_NEAR(vc().player()->currentTime().seconds(), 3.75, 0.3);
}

TEST_F(MainWindowTest, SpeedTipShowsTheRateAndGoesAfterFourSeconds)
{
    QElapsedTimer shown;
    shown.start();
    vc().addTipWithRate(1.0);
    vc().addTipWithRate(0.5);
    auto tips = vc().leftSplitView()->findChildren<LSAltertView*>(QString(), Qt::FindDirectChildrenOnly);
    // The pane's permanent view is removed from the list, leaving only the two tips just added.
    tips.removeAll(vc().lsAlterView());
    ASSERT_EQ(tips.size(), 2);
    EXPECT_EQ(tips[0]->label()->text(), localizedString("Speed Normal"));
    // A rate of 0.5 is shown as " x 50%" after the translated word.
    EXPECT_EQ(tips[1]->label()->text(), localizedString("Speed") + QStringLiteral(" x 50%"));
    EXPECT_EQ(tips[1]->label()->font().pixelSize(), 13);
    const int paneWidth = vc().leftSplitView()->width();
    const int paneHeight = vc().leftSplitView()->height();
    // The tip's rectangle is 130 by 20, with its left edge at half the pane width minus 60 and its
    // top 25 px above the bottom. A 600 by 400 pane gives (240, 375, 130, 20).
    EXPECT_EQ(tips[1]->geometry(), QRect(int(paneWidth / 2.0 - 60), paneHeight - 25, 130, 20));
    // Timers never fire early, so however loaded the machine, the tips stay at least four seconds.
    const auto tipsLeft = [&] {
        return vc().leftSplitView()->findChildren<LSAltertView*>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    // tipsLeft also counts the permanent view, so fewer than 3 means one tip has gone, and exactly
    // 1 means both have.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tipsLeft() < 3; }, 10000));
    EXPECT_GE(shown.elapsed(), 4000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tipsLeft() == 1; }, 10000));
}

TEST(TranslationsTest, MissingEntryShowsTheKey)
{
    // Before any translator is installed, the key itself is returned.
    EXPECT_EQ(localizedString("Speed"), QStringLiteral("Speed"));
    // A Chinese (China) locale must yield a translator object.
    auto translator = installTranslations(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(localizedString("Speed Normal"), QStringLiteral("正常速度"));
    // A key the translations lack falls back to the key text.
    EXPECT_EQ(localizedString("No such key"), QStringLiteral("No such key"));
}

TEST_F(MainWindowTest, VideoOfZeroSecondsEndsAtTheFirstTick)
{
    // A single-frame clip whose container declares no length reads a duration of 0 s.
    fixtures::ClipOptions options;
    options.frameCount = 1;
    options.lastFrameLastsNothing = true;
    const QString path = clip(QStringLiteral("still.mp4"), options);
    const platform::media::Asset asset(QUrl::fromLocalFile(path));
    // When the encoder gives the clip any non-zero length, the test is skipped, since the case
    // needs a duration of exactly 0.
    if (asset.duration().seconds() != 0.0)
        GTEST_SKIP() << "the single-frame clip lasts " << asset.duration().seconds() << " s";
    fixtures::LogCapture log;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitForEnd(10000));
    // Exactly one tick is logged: the very first tick already reaches the end.
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Complete:")), 1);
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_EQ(buttonImageName(vc().playButton()), QStringLiteral("Pause"));
}
