// The built program started as a user starts it: `velmora clip.mp4` opens and plays the clip; a
// second `velmora other.mp4` hands its path to the window already open and ends; after a crash the
// next launch replaces the socket left behind and opens a window of its own.
//
// Each launch gets a home and runtime folder of the test's own, so that it neither meets the user's
// running player nor another test's. Needs the display of the suite (Xvfb); the media-player
// interface's answers are checked where a session bus is there.
#include "BusTestSupport.h"

#include "MediaFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A launched program whose output (both channels) is collected as it comes.
class Launch {
public:
    Launch(const QProcessEnvironment& environment, const QString& folder, const QStringList& arguments)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    }
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    QProcess& process() { return m_process; }
    QString output() const { return QString::fromUtf8(m_output); }
    // The playback tick's times, in the order logged.
    QList<double> ticks() const
    {
        QList<double> times;
        static const QRegularExpression tick(QStringLiteral("Complete:([0-9.]+)$"), QRegularExpression::MultilineOption);
        for (auto it = tick.globalMatch(output()); it.hasNext();)
            times << it.next().captured(1).toDouble();
        return times;
    }
    bool waitForTickPast(double seconds, qsizetype fromTick = 0, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] {
            const QList<double> times = ticks();
            for (qsizetype i = fromTick; i < times.size(); ++i)
                if (times[i] >= seconds)
                    return true;
            return m_process.state() == QProcess::NotRunning;
        }, timeoutMs) && m_process.state() == QProcess::Running;
    }
    bool finish(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

class LaunchEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = QProcessEnvironment::systemEnvironment();
        const QString runtime = m_home.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        // The programs' own leaks are the sanitizer suite's business, not this test's.
        if (m_environment.contains(QStringLiteral("ASAN_OPTIONS")))
            m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
                                 m_environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        m_socket = QDir(runtime).filePath(QStringLiteral("velmora.socket"));
    }

    QString clip(const QString& name, int frameCount, const QColor& colour)
    {
        fixtures::ClipOptions options;
        options.width = 160;
        options.height = 120;
        options.frameCount = frameCount;
        options.colour = colour;
        return fixtures::clipIn(m_home, name, options);
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_socket;
};

} // namespace

TEST_F(LaunchEndToEndTest, ASecondLaunchOpensItsFileInTheWindowAlreadyOpen)
{
    clip(QStringLiteral("clip.mp4"), 90, QColor(200, 40, 90));
    const QString other = clip(QStringLiteral("other.mp4"), 120, QColor(40, 200, 90));

    // Paths as a user types them: relative to the folder the launch is made in.
    // The first clip played to its end (3 s), so that any time below that read afterwards is the
    // other clip's, however late a loaded machine lets the tick come.
    Launch first(m_environment, m_home.path(), {QStringLiteral("clip.mp4")});
    ASSERT_TRUE(first.waitForTickPast(3.0)) << first.output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_socket));

    const qsizetype ticksBefore = first.ticks().size();
    Launch second(m_environment, m_home.path(), {QStringLiteral("other.mp4")});
    ASSERT_TRUE(second.finish()) << second.output().toStdString();
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(QStringLiteral("Complete:")));

    // The window already open starts the other clip from its beginning and plays it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<double> times = first.ticks();
        for (qsizetype i = ticksBefore; i + 1 < times.size(); ++i)
            if (times[i] < 2.5 && times.back() >= 0.5 && times.back() > times[i])
                return true;
        return false;
    }, 60000)) << first.output().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    if (QDBusConnection::sessionBus().isConnected()) {
        const QDBusConnection bus = bustest::clientConnection();
        const QString service = bustest::serviceOfProcess(bus, first.process().processId());
        ASSERT_FALSE(service.isEmpty());
        EXPECT_EQ(bustest::metadata(bus, service).value(QStringLiteral("xesam:url")).toString(),
                  QUrl::fromLocalFile(other).toString());
        EXPECT_EQ(bustest::property(bus, service, bustest::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                  QStringLiteral("Playing"));
    }

    // A crash leaves the socket behind; the next launch replaces it and opens its own window.
    first.process().kill();
    ASSERT_TRUE(first.finish());
    EXPECT_TRUE(QFileInfo::exists(m_socket));
    Launch third(m_environment, m_home.path(), {other});
    EXPECT_TRUE(third.waitForTickPast(0.5)) << third.output().toStdString();
}

TEST_F(LaunchEndToEndTest, HelpAndVersionAreAnsweredWithoutAWindow)
{
    Launch version(m_environment, m_home.path(), {QStringLiteral("--version")});
    ASSERT_TRUE(version.finish());
    EXPECT_EQ(version.process().exitCode(), 0);
    EXPECT_EQ(version.output().trimmed(), QStringLiteral("velmora " VELMORA_VERSION));

    Launch help(m_environment, m_home.path(), {QStringLiteral("--help")});
    ASSERT_TRUE(help.finish());
    EXPECT_EQ(help.process().exitCode(), 0);
    EXPECT_TRUE(help.output().contains(QStringLiteral("FILE|URL"))) << help.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_socket));
}
