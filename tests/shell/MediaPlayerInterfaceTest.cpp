// The session bus's media-player interface, asked over a connection of the test's own as a desktop
// shell asks it: PlayPause and Next reach the same commands as the dock menu's two items; every
// change of what plays, of the video and of the volume is announced, whoever made it; Seek,
// SetPosition and Previous move the player; OpenUri opens files and web addresses. Needs a session
// bus (the suite runs under one); skipped without.
#include "BusTestSupport.h"
#include "LaunchFixture.h"
#include "LoopbackHttpServer.h"

#include "platform/media/Player.h"
#include "shell/DesktopIntegration.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>

namespace {

class MediaPlayerInterfaceTest : public LaunchTest {
protected:
    void SetUp() override
    {
        // The skip comes before LaunchTest::SetUp, so nothing is launched without a bus.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        LaunchTest::SetUp();
        finishLaunching();
        // Made only after launching has finished, from the application's delegate; an empty
        // service name means it registered nothing.
        m_desktop = std::make_unique<DesktopIntegration>(delegate());
        m_service = m_desktop->mediaPlayerServiceName();
        ASSERT_FALSE(m_service.isEmpty());
        // m_bus is made by its member initializer, before SetUp runs; without a connection every
        // call and property read below would fail.
        ASSERT_TRUE(m_bus.isConnected());
    }
    void TearDown() override
    {
        // The integration goes before LaunchTest tears down what it set up.
        m_desktop.reset();
        LaunchTest::TearDown();
    }

    // A clip of lengthSeconds at 10 frames a second, small enough to be made at once.
    QString longClip(const QString& name, int lengthSeconds)
    {
        fixtures::ClipOptions options;
        options.width = 160;
        options.height = 120;
        options.fpsNum = 10;
        // For example, 20 seconds gives 200 frames of 160 by 120.
        options.frameCount = 10 * lengthSeconds;
        return clip(name, options);
    }
    QVariant playerProperty(const QString& name) const
    {
        return bustest::property(m_bus, m_service, bustest::playerInterface, name);
    }
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {}) const
    {
        return bustest::call(m_bus, m_service, bustest::playerInterface, method, arguments);
    }
    QDBusObjectPath trackId() const
    {
        // Reads as an empty object path when the metadata holds no trackid.
        return bustest::metadata(m_bus, m_service).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    }
    // Opens path as the file manager does and waits until it plays.
    void openAndPlay(const QString& path)
    {
        fixtures::LogCapture log;
        delegate().applicationOpenFile(path);
        ASSERT_TRUE(waitForPlaybackPast(log, 0.0));
        // Play starting is not enough: the length and the position are only meaningful once the
        // duration is known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vc().durationTime() > 0; }, 10000));
    }

    std::unique_ptr<DesktopIntegration> m_desktop;
    QString m_service;
    QDBusConnection m_bus = bustest::clientConnection();
};

} // namespace

TEST_F(MediaPlayerInterfaceTest, PlayPauseAndNextReachTheDockMenusCommands)
{
    const QString& service = m_service;
    // Checked by prefix only, so whatever follows the prefix in the name is accepted.
    ASSERT_TRUE(service.startsWith(QStringLiteral("org.mpris.MediaPlayer2.velmora"))) << service.toStdString();
    const QDBusConnection& bus = m_bus;

    EXPECT_EQ(bustest::property(bus, service, bustest::rootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Velmora"));
    EXPECT_EQ(bustest::property(bus, service, bustest::rootInterface, QStringLiteral("DesktopEntry")).toString(),
              QStringLiteral("org.velmora.Velmora"));
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    // Nothing to play, pause, seek or go back in yet; controlled it can be.
    for (const char* can : {"CanPlay", "CanPause", "CanSeek", "CanGoPrevious"})
        EXPECT_FALSE(playerProperty(QString::fromLatin1(can)).toBool()) << can;
    // Control is offered even with nothing open.
    EXPECT_TRUE(playerProperty(QStringLiteral("CanControl")).toBool());

    const QString movie = clip(QStringLiteral("movie.mp4"));
    fixtures::LogCapture log;
    delegate().applicationOpenFile(movie);
    ASSERT_TRUE(waitForPlaybackPast(log, 0.0));
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));
    const QVariantMap metadata = bustest::metadata(bus, service);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(movie).toString());
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("movie.mp4"));
    EXPECT_TRUE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().startsWith(QStringLiteral("/org/velmora/track/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().durationTime() > 0; }, 10000));
    // The default clip is expected to last one second: 1,000,000 microseconds, within 50,000.
    EXPECT_NEAR(double(bustest::metadata(bus, service).value(QStringLiteral("mpris:length")).toLongLong()), 1e6, 50'000);
    for (const char* can : {"CanPlay", "CanPause", "CanSeek", "CanGoPrevious"})
        EXPECT_TRUE(playerProperty(QString::fromLatin1(can)).toBool()) << can;

    // Checked right after the reply, with no wait: PlayPause while playing must have paused the
    // player, rate 0, before it answers.
    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    // With one video open, Next leaves the same URL playing at rate 1.
    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));

    window()->hide();
    // Raise must show a hidden window again.
    EXPECT_EQ(bustest::call(bus, service, bustest::rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(MediaPlayerInterfaceTest, TheNameIsGivenBackWhenTheIntegrationGoes)
{
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(m_service).value());
    // Dropping the integration alone gives the name back, as seen on the application's own bus.
    m_desktop.reset();
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(m_service).value());
}

TEST_F(MediaPlayerInterfaceTest, EveryChangeOfWhatPlaysIsAnnouncedWhoeverMadeIt)
{
    const QString movie = longClip(QStringLiteral("movie.mp4"), 20);
    const QString other = longClip(QStringLiteral("other.mp4"), 12);
    openAndPlay(movie);
    const QDBusObjectPath movieTrack = trackId();
    bustest::SignalRecorder recorder(m_bus, m_service);
    ASSERT_TRUE(recorder.isWatching());

    // is and isVolume build the tests handed to waitForChange; volumes are compared within 1e-6
    // since they travel as doubles.
    const auto is = [](const QVariant& expected) {
        return [expected](const QVariant& value) { return value == expected; };
    };
    const auto isVolume = [](double expected) {
        return [expected](const QVariant& value) { return std::abs(value.toDouble() - expected) < 1e-6; };
    };
    struct Case {
        const char* what;
        std::function<void()> action;
        QString property;
        std::function<bool(const QVariant&)> accept;
    };
    // The cases run in order and build on each other: the pause is undone by the play, and the
    // volume set last, 0.5, is what the player is checked against after the loop.
    const Case cases[] = {
        {"another video", [&] { delegate().applicationOpenFile(other); }, QStringLiteral("Metadata"),
         [&](const QVariant& value) {
             const QVariantMap metadata = bustest::toMap(value);
             // The length must be within 150 ms of the other clip's 12 seconds, and the track id
             // must differ from the first video's.
             return metadata.value(QStringLiteral("xesam:url")).toString() == QUrl::fromLocalFile(other).toString()
                 && metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != movieTrack
                 && std::abs(metadata.value(QStringLiteral("mpris:length")).toLongLong() - 12'000'000) < 150'000;
         }},
        {"pause over the bus", [&] { callPlayer(QStringLiteral("PlayPause")); }, QStringLiteral("PlaybackStatus"),
         is(QStringLiteral("Paused"))},
        {"play from the window", [&] { vc().play(nullptr); }, QStringLiteral("PlaybackStatus"), is(QStringLiteral("Playing"))},
        {"the sound-down key", [&] { delegate().soundReduction(nullptr); }, QStringLiteral("Volume"), isVolume(0.9)},
        {"the volume set over the bus",
         [&] { bustest::setProperty(m_bus, m_service, bustest::playerInterface, QStringLiteral("Volume"), 0.5); },
         QStringLiteral("Volume"), isVolume(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each action, so only what this action caused is checked, both for the
        // awaited change and for Position.
        recorder.clear();
        c.action();
        EXPECT_TRUE(recorder.waitForChange(c.property, c.accept));
        // The position runs on without a word: it is asked for.
        for (const QVariantMap& change : recorder.changes())
            EXPECT_FALSE(change.contains(QStringLiteral("Position")));
    }
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.5f);
    // Though never announced, the position can still be read, and is past zero.
    EXPECT_GT(playerProperty(QStringLiteral("Position")).toLongLong(), 0);
}

TEST_F(MediaPlayerInterfaceTest, SeekSetPositionAndPreviousMoveThePlayer)
{
    const QString before = longClip(QStringLiteral("before.mp4"), 4);
    const QString movie = longClip(QStringLiteral("movie.mp4"), 20);
    openAndPlay(before);
    // Kept to show that SetPosition with the id of a video no longer playing is ignored.
    const QDBusObjectPath staleTrack = trackId();
    openAndPlay(movie);
    const QDBusObjectPath track = trackId();
    ASSERT_NE(track, staleTrack);
    // Paused, so that the position stands where the call put it.
    callPlayer(QStringLiteral("Pause"));
    ASSERT_EQ(vc().player()->rate(), 0.0f);
    bustest::SignalRecorder recorder(m_bus, m_service);
    ASSERT_TRUE(recorder.isWatching());

    constexpr qlonglong second = 1'000'000;
    // Marks cases where the position must stay where the case before left it.
    constexpr qlonglong unchanged = -1;
    const auto setPosition = [&](const QDBusObjectPath& id, qlonglong at) {
        // id and at are captured by value because the lambda is stored in the cases and runs after
        // setPosition has returned.
        return [&, id, at] { callPlayer(QStringLiteral("SetPosition"), {QVariant::fromValue(id), at}); };
    };
    const auto seek = [&](qlonglong offset) { return [&, offset] { callPlayer(QStringLiteral("Seek"), {offset}); }; };
    struct Case {
        const char* what;
        std::function<void()> action;
        qlonglong expectedUs;
    };
    // Traced: SetPosition to 2 s; Seek +1.5 s gives 3.5 s; Seek -10 s stops at 0; SetPosition to 6
    // s; the stale id, 21 s past the 20-second end, and -1 s all leave 6 s; Previous goes to 0;
    // the window's ten seconds forward gives 10 s.
    const Case cases[] = {
        {"SetPosition", setPosition(track, 2 * second), 2 * second},
        {"Seek forward", seek(3 * second / 2), 7 * second / 2},
        {"Seek back past the start", seek(-10 * second), 0},
        {"SetPosition again", setPosition(track, 6 * second), 6 * second},
        {"SetPosition for the video before", setPosition(staleTrack, 1 * second), unchanged},
        {"SetPosition past the end", setPosition(track, 21 * second), unchanged},
        {"SetPosition before the start", setPosition(track, -second), unchanged},
        {"Previous", [&] { callPlayer(QStringLiteral("Previous")); }, 0},
        {"the window's ten seconds forward", [&] { delegate().ForwardTenSeconds(nullptr); }, 10 * second},
    };
    // Starts where the pause left the player, then follows each case's expected value, so
    // unchanged cases compare against it.
    qlonglong at = playerProperty(QStringLiteral("Position")).toLongLong();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.clear();
        c.action();
        const qlonglong expected = c.expectedUs == unchanged ? at : c.expectedUs;
        // Both the player and the bus property are read at once after the call, within 20 ms, so
        // each move must be done before the call returns.
        EXPECT_NEAR(vc().player()->currentTime().seconds() * 1e6, double(expected), 20'000);
        EXPECT_NEAR(double(playerProperty(QStringLiteral("Position")).toLongLong()), double(expected), 20'000);
        // Only a real move is announced with Seeked; an ignored call must announce none.
        if (c.expectedUs != unchanged)
            EXPECT_TRUE(recorder.waitForSeeked(expected, 20'000));
        else
            EXPECT_TRUE(recorder.seeks().isEmpty());
        at = expected;
    }
    // No case, not even a seek or Previous, starts play again.
    EXPECT_EQ(vc().player()->rate(), 0.0f);
}

TEST_F(MediaPlayerInterfaceTest, OpenUriOpensFilesAndWebAddressesAsTheCommandLineDoes)
{
    const QString file = longClip(QStringLiteral("file.mp4"), 2);
    // The served file is a second two-second clip; the server answers with it at whatever path is
    // asked.
    LoopbackHttpServer server(longClip(QStringLiteral("served.mp4"), 2));
    const QString host = server.hostAndPort();
    struct Case {
        QString uri;
        QUrl expected;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded), QUrl::fromLocalFile(file)},
        {QStringLiteral("http://%1/web.mp4").arg(host), QUrl(QStringLiteral("http://%1/web.mp4").arg(host))},
        {QStringLiteral("velm:http//%1/link.mp4").arg(host), QUrl(QStringLiteral("http://%1/link.mp4").arg(host))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        fixtures::LogCapture log;
        EXPECT_EQ(callPlayer(QStringLiteral("OpenUri"), {c.uri}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(vc().currentURL(), c.expected);
        // Play must get 0.2 s in, so the video was really read, for web addresses from the
        // loopback server.
        EXPECT_TRUE(waitForPlaybackPast(log, 0.2));
        EXPECT_EQ(bustest::metadata(m_bus, m_service).value(QStringLiteral("xesam:url")).toString(), c.expected.toString(QUrl::FullyEncoded));
        // For web addresses the server must have been asked for that very path, so the player
        // fetched from the address given.
        if (!c.expected.isLocalFile())
            EXPECT_TRUE(server.requestedPaths().contains(c.expected.path()));
    }

    // An address of a kind no command line takes is refused with the interface's error.
    const QUrl current = vc().currentURL();
    // ftp is not among the forms taken above; the refusal must leave the current video as it was.
    const QDBusMessage refused = callPlayer(QStringLiteral("OpenUri"), {QStringLiteral("ftp://%1/x.mp4").arg(host)});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    EXPECT_EQ(vc().currentURL(), current);
}
