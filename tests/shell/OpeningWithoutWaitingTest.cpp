// Nothing a user opens holds the window: a path that names no regular file (a named pipe that no
// program writes, a socket, a folder, a device) is refused at once with the reason, whichever way
// it comes, and the video before it plays on; a web address that never answers leaves the window
// answering, and the next video opens as ever.
#include "DialogDriver.h"
#include "EventLoopProbe.h"
#include "LaunchFixture.h"

#include "shell/CommandLine.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLocalServer>
#include <QMessageBox>
#include <QMimeData>
#include <QTcpServer>
#include <functional>
#include <sys/stat.h>

namespace {

const QString cannotPlay = QStringLiteral("无法播放该视频\n");

// Drops the file on the window's left pane, as the window system's drag would.
void dropOn(LSView* pane, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint centre = pane->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &enter);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &drop);
}

class OpeningWithoutWaitingTest : public LaunchTest {
protected:
    // The alert shown on the window now, if any.
    QMessageBox* alert() const { return window()->findChild<QMessageBox*>(); }
    void closeAlerts() const
    {
        for (auto* box : window()->findChildren<QMessageBox*>())
            delete box;
    }
    // A named pipe that no program writes into.
    QString namedPipe(const QString& name) const
    {
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
};

} // namespace

TEST_F(OpeningWithoutWaitingTest, ANamedPipeIsRefusedAtOnceWhicheverWayItComes)
{
    const QString playing = clip(QStringLiteral("playing.mp4"));
    const QString pipe = namedPipe(QStringLiteral("pipe.mp4"));
    const QString reason = QStringLiteral("这是一个命名管道,不是视频文件");
    // Told at once while the window keeps answering, and the video before stays the one opened.
    const auto expectRefusedAtOnce = [&](const std::function<void()>& open) {
        const QUrl before = vc().currentURL();
        fixtures::EventLoopProbe probe;
        open();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = alert()) != nullptr; }, 5000));
        EXPECT_EQ(box->informativeText(), cannotPlay + reason);
        QTest::qWait(300);
        EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
        EXPECT_EQ(vc().currentURL(), before);
        closeAlerts();
    };

    {
        SCOPED_TRACE("command line at start");
        CommandLine::deliver(delegate(), {pipe});   // waits for the end of launching
        m_controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        expectRefusedAtOnce([&] { delegate().applicationDidFinishLaunching(); });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().leftSplitView()->acceptDrops(); }, 5000));
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"command line", [&] { CommandLine::deliver(delegate(), {pipe}); }},
        {"drop", [&] { dropOn(vc().leftSplitView(), pipe); }},
        {"open dialog", [&] {
             DialogDriver driver({pipe});
             vc().openFile(nullptr);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fixtures::LogCapture log;
        vc().lsViewGetFileURL(QUrl::fromLocalFile(playing));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 20000));
        expectRefusedAtOnce(way.open);
        EXPECT_TRUE(vc().isPlaying()) << "the video before plays on";
    }
}

// Every kind of path that is no regular file, each with its own reason; a missing file is left to
// the player, which tells it as missing.
TEST_F(OpeningWithoutWaitingTest, EveryPathThatIsNoRegularFileIsToldWhatItIs)
{
    finishLaunching();
    QLocalServer socket;
    const QString socketPath = m_dir.filePath(QStringLiteral("socket.mp4"));
    ASSERT_TRUE(socket.listen(socketPath));
    const QString folder = m_dir.filePath(QStringLiteral("folder.mp4"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {namedPipe(QStringLiteral("pipe")), QStringLiteral("这是一个命名管道,不是视频文件")},
        {socketPath, QStringLiteral("这是一个套接字,不是视频文件")},
        {folder, QStringLiteral("这是一个文件夹,不是视频文件")},
        // A device that never comes to an end.
        {QStringLiteral("/dev/zero"), QStringLiteral("这是一个设备,不是视频文件")},
        {m_dir.filePath(QStringLiteral("gone.mp4")), QStringLiteral("文件不存在")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        fixtures::EventLoopProbe probe;
        vc().lsViewGetFileURL(QUrl::fromLocalFile(c.path));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = alert()) != nullptr; }, 10000));
        EXPECT_EQ(box->informativeText(), cannotPlay + c.reason);
        EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
        closeAlerts();
    }
}

// A server that takes the connection and never answers: the player waits for it on its own
// thread; the window answers throughout (a filter change, an export asked for), and opening
// another video ends the wait.
TEST_F(OpeningWithoutWaitingTest, AWebAddressThatNeverAnswersLeavesTheWindowAnswering)
{
    finishLaunching();
    QTcpServer silent;   // the system takes the connections; nothing reads or answers them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/movie.mp4").arg(silent.serverPort());

    const QString next = clip(QStringLiteral("next.mp4"));

    {
        fixtures::EventLoopProbe probe;
        delegate().handleAppleEventWithReplyEvent(QStringLiteral("velm:http//127.0.0.1:%1/movie.mp4").arg(silent.serverPort()));
        EXPECT_EQ(vc().currentURL(), QUrl(address));
        QTest::qWait(1000);
        EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
    }
    EXPECT_EQ(vc().totalTime()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(alert(), nullptr);
    // A filter chosen meanwhile previews it once it comes; an export asked for is refused, since
    // its length is not known yet.
    vc().changeFilterWithButtonTag(2);
    vc().outputVideo(nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = alert()) != nullptr; }, 5000));
    EXPECT_EQ(box->informativeText(), QStringLiteral("视频还没有打开,请等它开始播放后再导出"));
    closeAlerts();

    fixtures::EventLoopProbe probe;
    fixtures::LogCapture log;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(next));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 20000));
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(next));
    EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
}
