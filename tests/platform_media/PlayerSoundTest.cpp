// The player's sound as it reaches a real sound server: played through Player to the session's
// null sink (scripts/test-session.sh) and recorded from the sink's monitor by parec.

#include "platform/media/Player.h"
#include "platform/media/PlayerAudio.h"
#include "platform/media/PlayerItem.h"

#include "LogCapture.h"
#include "MediaFixture.h"
#include "SinkRecorder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

using namespace platform::media;
using fixtures::SinkRecorder;
using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;
constexpr int rate = SinkRecorder::sampleRate;
// The clip's tone: amplitude 0.25 (RMS 0.177), 440 Hz in its first second, 110 Hz higher in each
// second after, so that the frequency heard tells the position played.
constexpr double amplitude = 0.25;
double frequencyAt(double seconds) { return 440.0 + 110.0 * std::floor(seconds); }

class PlayerSoundTest : public ::testing::Test {
protected:
    explicit PlayerSoundTest(int recorderLatencyMs = 5)
        : m_recorder(recorderLatencyMs)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(Player().hasAudioDevice()) << "no sound server: run through scripts/test-session.sh";
        ASSERT_TRUE(m_recorder.waitUntilRecording()) << "parec records nothing from the default sink's monitor";
    }

    QString steppedToneClip(int seconds)
    {
        fixtures::ClipOptions options;
        options.frameCount = 30 * seconds;
        options.audio = true;
        options.sound = [](double t) {
            // The phase runs on across the steps, so that no step adds a click.
            const double whole = std::floor(t);
            double phase = 0;
            for (int s = 0; s < int(whole); ++s)
                phase += frequencyAt(s);
            phase += frequencyAt(t) * (t - whole);
            return float(amplitude * std::sin(2.0 * M_PI * phase));
        };
        return fixtures::clipIn(m_dir, QStringLiteral("tone%1.mp4").arg(seconds), options);
    }

    // Waits until the recording reaches past time.
    bool recordedPast(SinkRecorder::Clock::time_point time)
    {
        return QTest::qWaitFor([&] {
            const size_t n = m_recorder.sampleCount();
            return n > 0 && m_recorder.timeOf(n - 1) >= time;
        }, waitMs);
    }
    // What the sink played over [from, to), recorded (waiting for the recording to get there).
    std::vector<float> played(SinkRecorder::Clock::time_point from, SinkRecorder::Clock::time_point to)
    {
        EXPECT_TRUE(recordedPast(to));
        return m_recorder.samples(m_recorder.indexAt(from), m_recorder.indexAt(to));
    }
    // When the first stretch of `length` starting between from and latest (in steps of 10 ms) whose
    // sound passes test begins; nullopt if none does. A change the player makes reaches the sink
    // behind the sound already handed to it, and a loaded machine hands it later still: the change
    // is looked for within a bound, not at a fixed moment.
    std::optional<SinkRecorder::Clock::time_point> firstStretch(
        SinkRecorder::Clock::time_point from, SinkRecorder::Clock::time_point latest, std::chrono::milliseconds length,
        const std::function<bool(const std::vector<float>&)>& test)
    {
        EXPECT_TRUE(recordedPast(latest + length));
        const size_t first = m_recorder.indexAt(from), last = m_recorder.indexAt(latest);
        const size_t count = size_t(rate) * size_t(length.count()) / 1000;
        for (size_t start = first; start <= last; start += rate / 100) {
            const std::vector<float> stretch = m_recorder.samples(start, start + count);
            if (stretch.size() == count && test(stretch))
                return m_recorder.timeOf(start);
        }
        return std::nullopt;
    }
    // How long after `since` the sound began (waiting up to within seconds of recording).
    double secondsUntilSound(SinkRecorder::Clock::time_point since, std::chrono::milliseconds within)
    {
        EXPECT_TRUE(recordedPast(since + within));
        const size_t from = m_recorder.indexAt(since);
        const std::vector<float> all = m_recorder.samples(0, m_recorder.sampleCount());
        const size_t onset = fixtures::firstLoud(all, from, all.size(), amplitude / 4, rate);
        if (onset >= all.size())
            return INFINITY;
        return std::chrono::duration<double>(m_recorder.timeOf(onset) - since).count();
    }
    static PlayerItemPtr readyItem(const QString& path)
    {
        auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return item->status() == PlayerItem::Status::ReadyToPlay; }, waitMs));
        return item;
    }

    QTemporaryDir m_dir;
    SinkRecorder m_recorder;
    fixtures::LogCapture m_log;
};

} // namespace

TEST_F(PlayerSoundTest, TheToneStartsPromptlyAtItsFrequencyAndLevelAndAPauseSilencesIt)
{
    const QString clip = steppedToneClip(5);
    auto item = readyItem(clip);
    Player player(item);
    ASSERT_TRUE(player.hasAudioDevice());

    // Each change is looked for within a second: far sooner on a quiet machine, but a loaded one
    // hands the sink its sound late and can leave gaps in it.
    const auto playedAt = SinkRecorder::Clock::now();
    player.play();
    EXPECT_LT(secondsUntilSound(playedAt, 1000ms), 1.0) << "the sound starts within a second of play";
    const bool toneHeard = firstStretch(playedAt, playedAt + 700ms, 300ms, [](const std::vector<float>& s) {
        return std::abs(fixtures::toneFrequency(s, rate) - 440.0) <= 3.0
            && std::abs(fixtures::rms(s) - amplitude / std::sqrt(2.0)) <= 0.15 * amplitude;
    }).has_value();
    EXPECT_TRUE(toneHeard) << "the first second's tone, 440 Hz at its level";

    const auto pausedAt = SinkRecorder::Clock::now();
    player.pause();
    const bool silenced = firstStretch(pausedAt, pausedAt + 1000ms, 400ms, [](const std::vector<float>& s) {
        return fixtures::rms(s) < 0.005;
    }).has_value();
    EXPECT_TRUE(silenced) << "a pause silences it";

    const auto resumedAt = SinkRecorder::Clock::now();
    player.play();
    EXPECT_LT(secondsUntilSound(resumedAt, 1000ms), 1.0) << "and play brings it back";
    EXPECT_EQ(m_log.countStartingWith(QStringLiteral("PlayerAudio:")), 0) << m_log.lines().join('\n').toStdString();
}

TEST_F(PlayerSoundTest, ASeekMovesTheSoundAndHalfVolumeHalvesIt)
{
    auto item = readyItem(steppedToneClip(6));
    Player player(item);
    const auto playedAt = SinkRecorder::Clock::now();
    player.play();
    ASSERT_LT(secondsUntilSound(playedAt, 1000ms), 1.0) << "the sound starts";

    // About a second has played. Unsought, the sound stays below 3 s, and so below the seek's
    // frequency, for over a second and a half more.
    const auto soughtAt = SinkRecorder::Clock::now();
    player.seekToTime(MediaTime::make(3200, 1000));
    // A stretch that sounds throughout (the moved sound may start with a moment of silence, and a
    // loaded machine can leave a gap in it): its level is the whole tone's, within 5 %.
    const double toneLevel = amplitude / std::sqrt(2.0);
    const auto moved = firstStretch(soughtAt, soughtAt + 1000ms, 300ms, [&](const std::vector<float>& s) {
        return std::abs(fixtures::toneFrequency(s, rate) - frequencyAt(3.5)) <= 3.0
            && std::abs(fixtures::rms(s) - toneLevel) <= 0.05 * toneLevel;
    });
    ASSERT_TRUE(moved) << "the sound of 3.2 s on, within a second of the seek";
    const double full = fixtures::rms(played(*moved, *moved + 300ms));

    const auto halvedAt = SinkRecorder::Clock::now();
    player.setVolume(0.5f);
    const auto halved = firstStretch(halvedAt, halvedAt + 1000ms, 300ms, [&](const std::vector<float>& s) {
        return std::abs(fixtures::rms(s) / full - 0.5) <= 0.05;
    });
    EXPECT_TRUE(halved) << "half the level (" << full / 2 << ") within a second; at its end "
                        << fixtures::rms(played(halvedAt + 1000ms, halvedAt + 1300ms));
    EXPECT_EQ(m_log.countStartingWith(QStringLiteral("PlayerAudio:")), 0) << m_log.lines().join('\n').toStdString();
}

// Every play and every seek starts the device anew. However many there have been, the sound then
// plays whole: a device whose buffer shrank at each start is fed too little and plays crackles.
TEST_F(PlayerSoundTest, AfterThirtyRestartsTheSoundStillPlaysWhole)
{
    auto item = readyItem(steppedToneClip(20));
    Player player(item);
    player.play();
    for (int restart = 0; restart < 30; ++restart) {
        player.pause();
        player.play();
    }
    const auto playedAt = SinkRecorder::Clock::now();
    ASSERT_LT(secondsUntilSound(playedAt, 2000ms), 2.0) << "the sound starts";
    // Counted by 10 ms windows over two seconds once it plays: a loaded machine may leave a gap,
    // a starved device leaves most of them quiet.
    const std::vector<float> sound = played(playedAt + 1000ms, playedAt + 3000ms);
    const size_t window = rate / 100;
    size_t loud = 0, windows = 0;
    for (size_t i = 0; i + window <= sound.size(); i += window, ++windows) {
        const std::vector<float> w(sound.begin() + std::ptrdiff_t(i), sound.begin() + std::ptrdiff_t(i + window));
        if (fixtures::rms(w) > amplitude / 4)
            ++loud;
    }
    ASSERT_GT(windows, 0u);
    EXPECT_GE(double(loud) / double(windows), 0.8) << loud << " of " << windows << " windows sound";
}

TEST_F(PlayerSoundTest, ADeviceThatStopsTakingSoundIsGivenUpOnAndFoundAgainOnceItPlays)
{
    auto item = readyItem(steppedToneClip(30));
    Player player(item);
    const auto playedAt = SinkRecorder::Clock::now();
    player.play();
    ASSERT_LT(secondsUntilSound(playedAt, 1000ms), 1.0) << "the sound starts";

    // The sink stops taking sound (as a device unplugged or frozen, or a sound server that went
    // away, would).
    const auto suspend = [](bool on) {
        return QProcess::execute(QStringLiteral("pactl"),
                                 {QStringLiteral("suspend-sink"), QStringLiteral("velmora_test"),
                                  on ? QStringLiteral("1") : QStringLiteral("0")});
    };
    // Timed from before the suspension: starting pactl takes a while on a loaded machine.
    QElapsedTimer stopped;
    stopped.start();
    ASSERT_EQ(suspend(true), 0);
    struct Resume {
        std::function<int(bool)> suspend;
        ~Resume() { suspend(false); }
    } resume{suspend};
    const QString givenUp = QStringLiteral("PlayerAudio: the audio device %1 stopped taking sound; playing silent until it plays again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_log.countStartingWith(QStringLiteral("PlayerAudio:")) > 0; }, waitMs));
    EXPECT_EQ(m_log.countStartingWith(givenUp.arg(QStringLiteral("Null Output"))), 1) << m_log.lines().join('\n').toStdString();
    // The last progress the player saw may precede the suspension by a moment.
    EXPECT_GE(stopped.elapsed(), qint64((PlayerAudio::stallSeconds - 1) * 1000)) << "not before several seconds without progress";
    const double at = player.currentTime().seconds();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.currentTime().seconds() > at + 0.3; }, waitMs))
        << "the clock runs on without the device";

    // The device plays again: the player, still playing, finds it and the tone comes back.
    ASSERT_EQ(suspend(false), 0);
    const auto resumedAt = SinkRecorder::Clock::now();
    const double back = secondsUntilSound(resumedAt, 10000ms);
    EXPECT_LT(back, 10.0) << "the sound comes back while the video plays on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_log.countStartingWith(QStringLiteral("PlayerAudio: the audio device Null Output plays again")) == 1; }, waitMs))
        << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(m_log.countStartingWith(QStringLiteral("PlayerAudio:")), 2) << "each change told once: " << m_log.lines().join('\n').toStdString();
    EXPECT_FALSE(item->isAtEnd());
}

// A sink that renders in blocks of two seconds, as an idle one does: it takes a new stream's sound
// only at its next block, up to two seconds after the stream began.
class PlayerOnASluggishSinkTest : public PlayerSoundTest {
protected:
    PlayerOnASluggishSinkTest()
        : PlayerSoundTest(2000)
    {
    }
};

TEST_F(PlayerOnASluggishSinkTest, TwentyPlaysInARowAllHaveSound)
{
    const QString clip = steppedToneClip(3);
    const size_t quietStretch = rate * 3 / 10;
    const auto quietTail = [&] {
        const size_t n = m_recorder.sampleCount();
        return n > quietStretch && fixtures::rms(m_recorder.samples(n - quietStretch, n)) < 0.005;
    };
    // Where each play's recording ends: once the recording has passed the moment its player went
    // (so everything the sink played of it is in) and ends quiet.
    std::vector<size_t> ends;
    for (int play = 1; play <= 20; ++play) {
        SCOPED_TRACE(play);
        auto item = readyItem(clip);
        {
            Player player(item);
            player.play();
            ASSERT_TRUE(QTest::qWaitFor([&] { return item->isAtEnd(); }, waitMs));
        }
        ASSERT_TRUE(recordedPast(SinkRecorder::Clock::now()));
        ASSERT_TRUE(QTest::qWaitFor(quietTail, waitMs));
        ends.push_back(m_recorder.sampleCount());
    }

    // Each play's sound, by 10 ms windows: a loaded machine may leave gaps in it (the device ran
    // dry), so its loud windows are counted wherever they fall in its part of the recording.
    // However late the sink took it (up to its two-second block, later still when the machine is
    // loaded), each play sounds on to its end: more than twice the tenth of a second that a device
    // given up on at its start leaves.
    const size_t window = rate / 100;
    size_t from = 0;
    for (size_t play = 0; play < ends.size(); ++play) {
        const std::vector<float> part = m_recorder.samples(from, ends[play]);
        size_t loudWindows = 0;
        for (size_t i = 0; i + window <= part.size(); i += window) {
            const std::vector<float> w(part.begin() + std::ptrdiff_t(i), part.begin() + std::ptrdiff_t(i + window));
            if (fixtures::rms(w) > amplitude / 4)
                ++loudWindows;
        }
        EXPECT_GE(double(loudWindows) / 100, 0.2) << "play " << play + 1;
        from = ends[play];
    }
    EXPECT_EQ(m_log.countStartingWith(QStringLiteral("PlayerAudio:")), 0) << m_log.lines().join('\n').toStdString();
}
