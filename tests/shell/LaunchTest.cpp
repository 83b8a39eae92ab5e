// The launch sequence and the two ways a video arrives from outside: the file manager's open
// request (a path) and the URL event of the application's scheme, before and after the end of
// launching, and as the desktop's open event.
#include "LaunchFixture.h"
#include "LoopbackHttpServer.h"

#include "engine/VideoInfomation.h"
#include "platform/store/Results.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/WindowAppearance.h"
#include "shell/Application.h"
#include "shell/CommandLine.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// Compares the window's centre with the centre of its screen's available area, or of the primary
// screen when the widget has none. The one-pixel slack allows for the integer halving of odd
// widths and heights.
bool isCentred(const QWidget* w)
{
    const QRect area = (w->screen() ? w->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    return std::abs(w->geometry().center().x() - area.center().x()) <= 1
        && std::abs(w->geometry().center().y() - area.center().y()) <= 1;
}

// Compares each record's URL text with the canonical form of path, so a path with ".." or a link
// still matches. A null results list counts as holding nothing.
bool playlistHolds(ViewController& vc, const QString& path)
{
    const QString url = QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString();
    platform::store::Results* list = vc.dataResults();
    for (qsizetype i = 0; list && i < list->count(); ++i)
        if (auto record = list->at<VideoInfomation>(i); record && record->url() == url)
            return true;
    return false;
}

} // namespace

TEST_F(LaunchTest, AMovieOpenedAtLaunchWaitsAndPlaysAtTheEndOfLaunching)
{
    const QString movie = clip(QStringLiteral("movie.mp4"));
    fixtures::LogCapture log;
    // The request answers true even though nothing can be opened yet.
    EXPECT_TRUE(delegate().applicationOpenFile(movie));
    // Before the end of launching nothing is opened: the path waits.
    EXPECT_EQ(delegate().rootVC(), nullptr);
    EXPECT_EQ(delegate().mainWindowController(), windowController());
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{movie});
    EXPECT_EQ(delegate().pendingURL(), movie);
    EXPECT_TRUE(vc().currentURL().isEmpty());

    finishLaunching();
    // Finishing the launch ties the delegate to this content controller and uses up the pending
    // path. The path becomes the current URL, pendingURL is cleared and the double-click flag is
    // set.
    EXPECT_EQ(delegate().rootVC(), &vc());
    EXPECT_TRUE(LSApplication::share().isDoubleClickOpen());
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
    EXPECT_TRUE(delegate().pendingURL().isEmpty());
    // In the playlist too, as a file handed over while running is, once its facts are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return playlistHolds(vc(), movie); }, 10000));
    EXPECT_TRUE(waitForPlaybackPast(log, 0.2));
    // The end of launching also gives the window its default 800 x 600 and centres it.
    EXPECT_EQ(window()->size(), QSize(800, 600));
    EXPECT_TRUE(isCentred(window()));
}

TEST_F(LaunchTest, APictureOpenedAtLaunchIsRefusedAndKeptPending)
{
    const QString picture = emptyFile(QStringLiteral("photo.jpg"));
    fixtures::LogCapture log;
    EXPECT_TRUE(delegate().applicationOpenFile(picture));
    finishLaunching();
    // The refusal is logged exactly once. The path stays pending instead of being cleared, and the
    // double-click flag stays false.
    EXPECT_EQ(log.count(QStringLiteral("这是图片类")), 1);
    EXPECT_FALSE(LSApplication::share().isDoubleClickOpen());
    EXPECT_EQ(delegate().pendingURL(), picture);
    EXPECT_TRUE(vc().currentURL().isEmpty());
}

TEST_F(LaunchTest, OfTwoRequestsBeforeTheEndOfLaunchingOnlyTheLaterIsOpened)
{
    const QString first = clip(QStringLiteral("first.mp4"));
    const QString second = clip(QStringLiteral("second.mp4"));
    delegate().applicationOpenFile(first);
    delegate().applicationOpenFile(second);
    // The later request replaces the earlier one in both the shared file list and the pending path
    // instead of queuing behind it.
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{second});
    EXPECT_EQ(delegate().pendingURL(), second);
    finishLaunching();
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(second));
}

TEST_F(LaunchTest, TheEndOfLaunchingSizesTheWindowUnlessFullScreenAndAlwaysCentresIt)
{
    // The window is shown by hand rather than through finishLaunching, so that the frame and the
    // full-screen flag can be set before did-finish runs.
    m_controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    platform::ui::setFrame(window(), QRect(10, 10, 700, 500));
    vc().setIsFullScreen(true);
    // With the flag set, did-finish keeps the 700 x 500 frame but still moves the window to the
    // centre.
    delegate().applicationDidFinishLaunching();
    EXPECT_EQ(window()->size(), QSize(700, 500));
    EXPECT_TRUE(isCentred(window()));

    vc().setIsFullScreen(false);
    // Running did-finish a second time, now with the flag cleared, resizes the window to 800 x 600
    // and centres it again.
    delegate().applicationDidFinishLaunching();
    EXPECT_EQ(window()->size(), QSize(800, 600));
    EXPECT_TRUE(isCentred(window()));
}

TEST_F(LaunchTest, WhileRunningAnOpenRequestOpensAtOnceAndBringsTheWindowForward)
{
    finishLaunching();
    const QString movie = clip(QStringLiteral("movie.mp4"));
    // The window is hidden first, so that being visible and active afterwards shows the request
    // brought it forward.
    window()->hide();
    EXPECT_TRUE(delegate().applicationOpenFile(movie));
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{movie});
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window()));

    // A refused file still answers true and opens nothing.
    const QString picture = emptyFile(QStringLiteral("photo.png"));
    EXPECT_TRUE(delegate().applicationOpenFile(picture));
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
}

TEST_F(LaunchTest, BringingTheWindowForwardKeepsASheetOpenOnItAboveIt)
{
    finishLaunching();
    QMessageBox* sheet = platform::ui::showAlertSheet(window(), QStringLiteral("导出成功"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QPoint sheetCentre = sheet->geometry().center();
    const auto sheetOnTop = [&] {
        // The sheet counts as on top when it is the topmost window at its own centre. This is
        // polled because stacking changes arrive from the window system.
        return QTest::qWaitFor([&] { return QGuiApplication::topLevelAt(sheetCentre) == sheet->windowHandle(); }, 5000);
    };
    ASSERT_TRUE(sheetOnTop());
    // A file handed over by a later launch: the window comes forward, and the sheet that blocks
    // it stays where it can be answered.
    EXPECT_TRUE(delegate().applicationOpenFile(clip(QStringLiteral("movie.mp4"))));
    EXPECT_TRUE(sheetOnTop());
    // The test deletes the sheet itself before TearDown releases the window it was shown on.
    delete sheet;
}

// The URL texts: the scheme and its colon are dropped, then "http//"; the rest is opened as
// "http://" followed by it. The address is served on the loopback, so the player really opens it.
TEST_F(LaunchTest, URLEventsOpenTheirWebAddressWhileRunning)
{
    fixtures::ClipOptions options;
    options.frameCount = 60;
    // The server is given this one file while the cases ask for other paths. requestedPaths
    // records what the player actually fetched.
    LoopbackHttpServer server(clip(QStringLiteral("served.mp4"), options));
    finishLaunching();

    struct Case {
        QString text;
        QString expectedAddress;
        QString expectedPending;
    };
    const QString host = server.hostAndPort();
    const Case cases[] = {
        {QStringLiteral("velm:http//%1/movie.mp4").arg(host), QStringLiteral("http://%1/movie.mp4").arg(host),
         QStringLiteral("%1/movie.mp4").arg(host)},
        // Without "http//" the remainder is used whole.
        {QStringLiteral("velm:%1/other.mp4").arg(host), QStringLiteral("http://%1/other.mp4").arg(host),
         QStringLiteral("%1/other.mp4").arg(host)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        fixtures::LogCapture log;
        delegate().handleAppleEventWithReplyEvent(c.text);
        // The event marks the delegate ready even when launching has already finished.
        EXPECT_TRUE(delegate().isReady());
        EXPECT_EQ(vc().currentURL(), QUrl(c.expectedAddress));
        // While running, the remainder stays in pendingURL after it has been opened, unlike at the
        // end of launching.
        EXPECT_EQ(delegate().pendingURL(), c.expectedPending);
        EXPECT_TRUE(waitForPlaybackPast(log, 0.2));
        // QUrl::path() gives only "/movie.mp4", which is the form the server records.
        EXPECT_TRUE(server.requestedPaths().contains(QUrl(c.expectedAddress).path()));
    }
}

TEST_F(LaunchTest, ShortMalformedAndWithoutGuiURLTextsOpenNothing)
{
    LoopbackHttpServer server(emptyFile(QStringLiteral("nothing.mp4")));
    finishLaunching();
    // A known pending value, so that each text can be shown to leave it untouched.
    delegate().setPendingURL(QStringLiteral("kept"));
    const QString texts[] = {
        QString(),                                   // an event without a direct object
        QStringLiteral("velm:http/"),                // ten characters
        QStringLiteral("velm:http//"),               // nothing after the prefix
        QStringLiteral("velm:open_without_gui"),
        QStringLiteral("velm:http//open_without_gui"),
        // Two slashes after the colon would give "http:////host": no host, no web address.
        QStringLiteral("velm:////%1/movie.mp4").arg(server.hostAndPort()),
        QStringLiteral("velm:http//exa mple/movie.mp4"),
        QStringLiteral("velm:http//%1:99999/movie.mp4").arg(QStringLiteral("127.0.0.1")),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Cleared on every pass, so the check below shows that this text itself set the ready
        // flag.
        delegate().setIsReady(false);
        delegate().handleAppleEventWithReplyEvent(text);
        EXPECT_TRUE(delegate().isReady());
        EXPECT_EQ(delegate().pendingURL(), QStringLiteral("kept"));
        EXPECT_TRUE(vc().currentURL().isEmpty());
    }
    // Allows any stray request time to reach the server before checking that none came.
    QTest::qWait(100);
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(LaunchTest, AURLEventBeforeTheEndOfLaunchingOpensItsWebAddressThen)
{
    LoopbackHttpServer server(clip(QStringLiteral("served.mp4")));
    const QString remainder = server.hostAndPort() + QStringLiteral("/movie.mp4");
    fixtures::LogCapture log;
    delegate().handleAppleEventWithReplyEvent(QStringLiteral("velm:http//") + remainder);
    EXPECT_EQ(delegate().pendingURL(), remainder);
    EXPECT_TRUE(vc().currentURL().isEmpty());

    finishLaunching();
    EXPECT_EQ(vc().currentURL(), QUrl(QStringLiteral("http://") + remainder));
    EXPECT_TRUE(LSApplication::share().isDoubleClickOpen());
    EXPECT_TRUE(delegate().pendingURL().isEmpty());
    EXPECT_TRUE(waitForPlaybackPast(log, 0.2));
    EXPECT_TRUE(server.requestedPaths().contains(QStringLiteral("/movie.mp4")));
}

TEST_F(LaunchTest, TheDesktopsOpenEventCarriesAFileOrAURL)
{
    finishLaunching();
    const QString movie = clip(QStringLiteral("movie.mp4"));
    // The open event is sent to the application object, which hands its file to the delegate as an
    // open request.
    QFileOpenEvent fileEvent(movie);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &fileEvent);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{movie});

    LoopbackHttpServer server(clip(QStringLiteral("served.mp4")));
    // An open event whose URL uses the application's scheme takes the same path as the URL event,
    // prefix handling included.
    QFileOpenEvent urlEvent(QUrl(QStringLiteral("velm:http//%1/movie.mp4").arg(server.hostAndPort())));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &urlEvent);
    EXPECT_EQ(vc().currentURL(), QUrl(QStringLiteral("http://%1/movie.mp4").arg(server.hostAndPort())));
}

TEST_F(LaunchTest, CommandLineArgumentsAreMadeAbsoluteAndGoWhereTheyBelong)
{
    // A relative path is joined to the given folder, ".." is resolved, a file URL is decoded
    // ("%20" becomes a space) and a scheme text passes through unchanged.
    EXPECT_EQ(CommandLine::absoluteArgument(QStringLiteral("clip.mp4"), QStringLiteral("/home/u/films")),
              QStringLiteral("/home/u/films/clip.mp4"));
    EXPECT_EQ(CommandLine::absoluteArgument(QStringLiteral("../a b.mp4"), QStringLiteral("/home/u/films")),
              QStringLiteral("/home/u/a b.mp4"));
    EXPECT_EQ(CommandLine::absoluteArgument(QStringLiteral("file:///tmp/a%20b.mp4"), QStringLiteral("/x")),
              QStringLiteral("/tmp/a b.mp4"));
    EXPECT_EQ(CommandLine::absoluteArgument(QStringLiteral("velm:http//host/x.mp4"), QStringLiteral("/x")),
              QStringLiteral("velm:http//host/x.mp4"));
    // Arguments that name no file, not the working folder.
    for (const char* none : {"", "file:", "file://"})
        EXPECT_EQ(CommandLine::absoluteArgument(QString::fromLatin1(none), QStringLiteral("/x")), QString()) << none;

    // A path is an open request, a text of the scheme a URL event.
    const QString movie = clip(QStringLiteral("movie.mp4"));
    // The scheme text counts as a URL event: it opens nothing but marks the delegate ready. The
    // path becomes an open request that waits for the end of launching.
    CommandLine::deliver(delegate(), {QStringLiteral("velm:open_without_gui"), movie});
    EXPECT_TRUE(delegate().isReady());
    EXPECT_EQ(delegate().pendingURL(), movie);
    finishLaunching();
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
}

TEST_F(LaunchTest, TheApplicationQuitsWithItsLastWindowAndKeepsOneSharedState)
{
    EXPECT_TRUE(delegate().applicationShouldTerminateAfterLastWindowClosed());
    // Two calls return the same object.
    EXPECT_EQ(&LSApplication::share(), &LSApplication::share());
}

TEST_F(LaunchTest, TheApplicationHasItsIconInstalledOrNot)
{
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    // Rendered at 64 x 64 so that the centre pixel (32, 32) can be read.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_FALSE(image.isNull());
    // Drawn: its centre is the play mark's warm colour, not empty.
    EXPECT_GT(image.pixelColor(32, 32).alpha(), 200);
}
