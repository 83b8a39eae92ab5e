// The built program started as a user starts it: `velmora clip.mp4` opens and plays the clip; a
// second `velmora other.mp4` hands its path to the window already open and ends; one made from
// another login session opens a window of its own; after a crash the next launch replaces the
// socket left behind and opens a window of its own.
//
// Each launch gets a home and runtime folder of the test's own, so that it neither meets the user's
// running player nor another test's. Needs the display of the suite (Xvfb); the media-player
// interface's answers are checked where a session bus is there.
#include "BusTestSupport.h"

#include "MediaFixture.h"

#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#if defined(Q_OS_LINUX)
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
// The names that the window system gives the shown windows of process pid (their _NET_WM_NAME), as
// a window manager's title bar and task list show them; none without an X11 display.
QStringList shownWindowNamesOf(qint64 pid)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t nameAtom = atom("_NET_WM_NAME");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QStringList names;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return names;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_property_reply_t* owner = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = owner && xcb_get_property_value_length(owner) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid);
        std::free(owner);
        if (shown && ours) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], nameAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
            if (name)
                names << QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
            std::free(name);
        }
    }
    std::free(tree);
    return names;
}
#endif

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
        // Launches of one login session (the display is the suite's).
        m_environment.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("velmora-test-1"));
        m_socket = QDir(runtime).filePath(platform::desktop::SingleInstance::socketFileName(
            QStringLiteral("velmora"),
            platform::desktop::SingleInstance::handOverKey(QGuiApplication::platformName(), m_environment)));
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
#if defined(Q_OS_LINUX)
    // Its title is hidden: the window system names the window after the application.
    if (qApp->nativeInterface<QNativeInterface::QX11Application>())
        EXPECT_EQ(shownWindowNamesOf(first.process().processId()), QStringList{QStringLiteral("Velmora")});
#endif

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

    // A launch from another login session opens its own window and plays there; the first window
    // keeps its clip.
    QProcessEnvironment otherSession = m_environment;
    otherSession.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("velmora-test-2"));
    Launch elsewhere(otherSession, m_home.path(), {QStringLiteral("clip.mp4")});
    EXPECT_TRUE(elsewhere.waitForTickPast(0.5)) << elsewhere.output().toStdString();
    if (QDBusConnection::sessionBus().isConnected()) {
        const QDBusConnection bus = bustest::clientConnection();
        EXPECT_EQ(bustest::metadata(bus, bustest::serviceOfProcess(bus, first.process().processId()))
                      .value(QStringLiteral("xesam:url")).toString(),
                  QUrl::fromLocalFile(other).toString());
    }
    elsewhere.process().kill();
    ASSERT_TRUE(elsewhere.finish());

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
