// The session bus's media-player interface: PlayPause and Next reach the same commands as the dock
// menu's two items, and the interface tells what plays. Needs a session bus (the suite runs under
// one); skipped without.
#include "BusTestSupport.h"
#include "LaunchFixture.h"

#include "platform/media/Player.h"
#include "shell/DesktopIntegration.h"

#include <QDBusConnectionInterface>

namespace {

class MediaPlayerInterfaceTest : public LaunchTest {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        LaunchTest::SetUp();
        finishLaunching();
    }
};

} // namespace

TEST_F(MediaPlayerInterfaceTest, PlayPauseAndNextReachTheDockMenusCommands)
{
    DesktopIntegration desktop(delegate());
    const QString service = desktop.mediaPlayerServiceName();
    ASSERT_TRUE(service.startsWith(QStringLiteral("org.mpris.MediaPlayer2.velmora"))) << service.toStdString();
    const QDBusConnection bus = bustest::clientConnection();
    ASSERT_TRUE(bus.isConnected());

    EXPECT_EQ(bustest::property(bus, service, bustest::rootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Velmora"));
    EXPECT_EQ(bustest::property(bus, service, bustest::rootInterface, QStringLiteral("DesktopEntry")).toString(),
              QStringLiteral("org.velmora.Velmora"));
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));

    const QString movie = clip(QStringLiteral("movie.mp4"));
    fixtures::LogCapture log;
    delegate().applicationOpenFile(movie);
    ASSERT_TRUE(waitForPlaybackPast(log, 0.0));
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));
    const QVariantMap metadata = bustest::metadata(bus, service);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(movie).toString());
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("movie.mp4"));

    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_EQ(bustest::call(bus, service, bustest::playerInterface, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));

    window()->hide();
    EXPECT_EQ(bustest::call(bus, service, bustest::rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(MediaPlayerInterfaceTest, TheNameIsGivenBackWhenTheIntegrationGoes)
{
    QString service;
    {
        DesktopIntegration desktop(delegate());
        service = desktop.mediaPlayerServiceName();
        ASSERT_FALSE(service.isEmpty());
        EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value());
    }
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value());
}
