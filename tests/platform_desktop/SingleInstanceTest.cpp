// One running instance per user, display and login session: a later launch's arguments reach the
// running one of its own display and session only; a socket left by a crashed run is replaced; the
// socket is the user's alone; a stranger's bytes are dropped.
#include "platform/desktop/SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::desktop::SingleInstance;

namespace {

// A later launch: it sends from a thread of its own, since it waits for the running instance's
// answer, which the main thread's event loop gives.
bool sendFromAnotherLaunch(const QString& socketPath, const QStringList& arguments)
{
    // The lambda holds its own copies of the path and the list, so the worker never reads the
    // caller's references. The send's 5000 ms limit is well inside the 20000 ms the main thread
    // waits, so a send that gets no answer still finishes before that wait gives up.
    auto sent = std::async(std::launch::async, [socketPath, arguments] {
        return SingleInstance(socketPath).sendToRunningInstance(arguments, 5000);
    });
    // A zero-second wait_for only polls the future. qWaitFor processes events between polls, which
    // is what lets a listening instance on this thread accept the connection and answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    // If the wait above failed, get blocks until the worker's own send limit ends, then returns
    // its result.
    return sent.get();
}

// What a crashed run leaves behind: a socket file with no one listening on it.
void leaveStaleSocket(const QString& path)
{
    // A raw POSIX socket is bound and closed without ever listening, which leaves the path behind
    // as a file that no one serves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path needs room for the name plus a terminating zero, which the zeroed address already
    // supplies; hence strictly less than.
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind creates the socket file on disk. Closing the descriptor afterwards leaves the file in
    // place, and the check below confirms it is still there.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Each test gets a fresh temporary directory, so no test ever sees another test's socket file.
    QString path() const { return m_dir.filePath(QStringLiteral("velmora.socket")); }
};

} // namespace

TEST_F(SingleInstanceTest, WithNoInstanceRunningNothingIsSent)
{
    EXPECT_FALSE(SingleInstance(path()).sendToRunningInstance({QStringLiteral("/a.mp4")}, 1000));
}

TEST_F(SingleInstanceTest, ALaterLaunchsArgumentsReachTheRunningInstanceInOrder)
{
    SingleInstance running(path());
    // listen must come before the spy and the sends, since a later launch can only reach an
    // instance whose socket already exists.
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    // The list has a space, a URL-like string and non-Latin characters, so the check covers both
    // content and order coming through intact.
    const QStringList arguments{QStringLiteral("/films/a b.mp4"), QStringLiteral("velm:http//host/x.mp4"),
                                QStringLiteral("/films/电影.mov")};
    EXPECT_TRUE(sendFromAnotherLaunch(path(), arguments));
    // One send gives exactly one signal, and its first argument carries the whole list.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
    // A launch without arguments is told too (it asks for the window).
    EXPECT_TRUE(sendFromAnotherLaunch(path(), {}));
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone)
{
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // No group or other permission bit may be set, so only the owner can connect.
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsReplaced)
{
    leaveStaleSocket(path());
    // A send to the leftover file, which has no listener, must report false. The listen below must
    // then take over that same path.
    EXPECT_FALSE(SingleInstance(path()).sendToRunningInstance({QStringLiteral("/a.mp4")}, 1000));
    SingleInstance running(path());
    QString error;
    // The error text is printed only when listen fails, to show why the leftover file was not
    // replaced.
    ASSERT_TRUE(running.listen(&error)) << error.toStdString();
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    EXPECT_TRUE(sendFromAnotherLaunch(path(), {QStringLiteral("/a.mp4")}));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(SingleInstanceTest, ASecondInstanceCannotTakeTheSocketOfALiveOne)
{
    SingleInstance first(path());
    ASSERT_TRUE(first.listen());
    SingleInstance second(path());
    QString error;
    // The second listen must fail with a message and must leave the first instance still listening
    // on its socket.
    EXPECT_FALSE(second.listen(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(first.isListening());
}

TEST_F(SingleInstanceTest, BytesThatAreNoMessageAreDropped)
{
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    QLocalSocket stranger;
    stranger.connectToServer(path());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    // Four HTTP requests in a row form no message. The instance must drop the connection and emit
    // nothing.
    stranger.write(QByteArray("GET / HTTP/1.0\r\n\r\n").repeated(4));
    stranger.flush();
    // The stranger's socket turns unconnected only once the instance closes its end, so this wait
    // shows the drop happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(received.size(), 0);
    // The instance still takes launches afterwards.
    EXPECT_TRUE(sendFromAnotherLaunch(path(), {QStringLiteral("/a.mp4")}));
    EXPECT_EQ(received.size(), 1);
}

namespace {

// Builds one launch's environment, a fixed XDG_RUNTIME_DIR plus the listed variables, and returns
// the key handOverKey derives from that environment and the platform name.
struct Launcher {
    const char* platform;
    std::initializer_list<std::pair<const char*, const char*>> environment;
    QProcessEnvironment make() const
    {
        QProcessEnvironment made;
        // Because every case shares this runtime directory, a Wayland display given as a path
        // under it can match one given by bare name.
        made.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000"));
        for (const auto& [name, value] : environment)
            made.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        return made;
    }
    QString key() const { return SingleInstance::handOverKey(QString::fromLatin1(platform), make()); }
};

// Pairs a running launch with a later one. handsOver says whether the later launch's arguments
// must reach the running instance.
struct HandOverCase {
    const char* what;
    Launcher running;
    Launcher later;
    bool handsOver;
};

const HandOverCase handOverCases[] = {
    {"the same X display and session", {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}},
     {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}}, true},
    {"the same X display named with its screen", {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}},
     {"xcb", {{"DISPLAY", "unix:0.0"}, {"XDG_SESSION_ID", "2"}}}, true},
    {"another X display", {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}},
     {"xcb", {{"DISPLAY", ":1"}, {"XDG_SESSION_ID", "2"}}}, false},
    {"a remote X display", {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}},
     {"xcb", {{"DISPLAY", "localhost:10.0"}, {"XDG_SESSION_ID", "2"}}}, false},
    {"another login session on the same display", {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "2"}}},
     {"xcb", {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "5"}}}, false},
    {"the same Wayland display, by name and by path", {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_ID", "2"}}},
     {"wayland", {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-0"}, {"XDG_SESSION_ID", "2"}}}, true},
    {"another Wayland display", {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_ID", "2"}}},
     {"wayland", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_SESSION_ID", "2"}}}, false},
    {"another login session on the same Wayland display", {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_ID", "2"}}},
     {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_ID", "3"}}}, false},
};

} // namespace

TEST_F(SingleInstanceTest, ALaterLaunchHandsOverOnlyWithinItsDisplayAndLoginSession)
{
    for (const HandOverCase& c : handOverCases) {
        SCOPED_TRACE(c.what);
        // The running instance listens at the file named for its own key.
        SingleInstance running(m_dir.filePath(SingleInstance::socketFileName(QStringLiteral("velmora"), c.running.key())));
        ASSERT_TRUE(running.listen());
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        const QString later = m_dir.filePath(SingleInstance::socketFileName(QStringLiteral("velmora"), c.later.key()));
        // The later launch sends to the file named for its own key. With no listener there, the
        // send must return false and nothing is received.
        EXPECT_EQ(sendFromAnotherLaunch(later, {QStringLiteral("/a.mp4")}), c.handsOver);
        EXPECT_EQ(received.size(), c.handsOver ? 1 : 0);
    }
}
