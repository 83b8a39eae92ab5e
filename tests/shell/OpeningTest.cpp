// Opening a video: the type check, replacing the current video, the open dialog, the double click.
#include "DialogDriver.h"
#include "FaultChild.h"
#include "MainWindowFixture.h"

#include "platform/gpu/FilterStage.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/Player.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/TextField.h"

#include <QFile>
#include <QMessageBox>
#include <QTcpServer>
#include <QWindow>

TEST_F(MainWindowTest, AcceptedVideoReplacesTheStartUpPlayerAndShowsItsFacts)
{
    // Before any clip is opened, the start-up player shows zero for both times. The name label
    // still holds some text, and the test checks only that it is not empty.
    EXPECT_EQ(vc().totalTime()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(vc().currentTime()->text(), QStringLiteral("00:00"));
    const QString nameBefore = vc().myvideoName()->text();
    EXPECT_FALSE(nameBefore.isEmpty());

    fixtures::ClipOptions options;
    options.frameCount = 60; // 2 s
    const QString path = clip(QStringLiteral("first clip.mp4"), options);
    // Opens the clip and waits for the playback tick. After that, the flags, URL, name and times
    // below are expected to describe the new clip.
    openAndWaitForTick(path);
    EXPECT_TRUE(vc().hasDraggedFiles());
    EXPECT_TRUE(vc().hasAccessVideoInfo());
    // The current URL is the local-file URL of the path. The label on the next line shows the file
    // name itself, space included.
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(vc().myvideoName()->text(), QStringLiteral("first clip.mp4"));
    const platform::media::Asset asset(QUrl::fromLocalFile(path));
    // The window's duration must equal, bit for bit, what a fresh Asset reads from the same file.
    // The next line then bounds it near 2 s.
    EXPECT_EQ(vc().durationTime(), asset.duration().seconds());
    EXPECT_NEAR(vc().durationTime(), 2.0, 0.001);
    EXPECT_EQ(vc().totalTime()->text(), QStringLiteral("00:02"));
    EXPECT_TRUE(vc().isPlaying());
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    // Replacing the start-up player still leaves exactly one status observation, not one per
    // player opened.
    EXPECT_EQ(vc().statusObservationCount(), 1);
}

namespace {

// The vertical middle of what a label draws, in its window's coordinates.
double inkCentreInWindow(QWidget* label)
{
    // Renders the label into an image, so the text's place comes from its drawn pixels rather than
    // from the label's geometry.
    const QImage drawn = label->grab().toImage();
    // The top bound starts past the last row and the bottom bound before the first. If no pixel is
    // inked, bottom stays below top and the function returns -1.
    int top = drawn.height(), bottom = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // For example, ink from row 4 to row 12 of a label whose top-left lies 300 px down its window
    // gives 300 + 8 = 308.
    return bottom < top ? -1.0 : label->mapTo(label->window(), QPoint(0, 0)).y() + (top + bottom) / 2.0;
}

} // namespace

TEST_F(MainWindowTest, ALongNameIsCutWithAnEllipsisAndTheBarKeepsItsRoom)
{
    // The name is long enough that the label must cut it rather than show it whole.
    const QString name = QStringLiteral("一个很长很长的视频文件名字用来看控制条里的名字是否被整齐地截断.mp4");
    openAndWaitForTick(clip(name));
    auto* label = qobject_cast<platform::ui::TextField*>(vc().myvideoName());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), name);
    // The text and the tooltip both keep the whole name. Only the line actually drawn is
    // shortened.
    EXPECT_EQ(label->toolTip(), name);
    QTRY_VERIFY(label->isVisible());
    // displayedLines gives what is drawn, which can differ from text(). It must be one line ending
    // in U+2026, the horizontal ellipsis.
    const QStringList shown = label->displayedLines();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QChar(0x2026))) << shown.first().toStdString();
    // The drawn line, ellipsis included, fits inside the contents rectangle, so no glyph is
    // clipped at the edge.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown.first()), label->contentsRect().width());
    // The label stays within 220 px while the progress bar keeps at least 120 px, so a long name
    // cannot squeeze the bar.
    EXPECT_LE(label->width(), 220);
    EXPECT_GE(vc().progressIndicator()->width(), 120);
    // The line is drawn at the height of the bar's other texts.
    EXPECT_NEAR(inkCentreInWindow(label), inkCentreInWindow(vc().totalTime()), 3.0);
}

TEST_F(MainWindowTest, RejectedAndAbsentAddressesChangeNothing)
{
    const QString path = clip(QStringLiteral("a.mp4"));
    openAndWaitForTick(path);
    platform::media::Player* player = vc().player();
    const QString name = vc().myvideoName()->text();

    // A local picture path, a web picture address and an empty QUrl are tried in turn. After each
    // one, the same player object, URL and name label must remain.
    for (const QUrl& url : {QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("still.png"))),
                            QUrl(QStringLiteral("http://127.0.0.1:9/poster.jpg")), QUrl()}) {
        vc().lsViewGetFileURL(url);
        EXPECT_EQ(vc().player(), player) << url.toString().toStdString();
        EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(path));
        EXPECT_EQ(vc().myvideoName()->text(), name);
    }
    // The earlier video's info is still accessed, and its status is still observed once, so a
    // refused address leaves the playing video attached.
    EXPECT_TRUE(vc().hasAccessVideoInfo());
    EXPECT_EQ(vc().statusObservationCount(), 1);
}

TEST_F(MainWindowTest, WebAddressWithoutExtensionIsHandedToThePlayer)
{
    // The path has no extension, and the address becomes the current URL at once, before anything
    // is loaded.
    const QUrl url(QStringLiteral("http://127.0.0.1:9/stream"));
    vc().lsViewGetFileURL(url);
    EXPECT_EQ(vc().currentURL(), url);
    // Nothing is loaded yet, so the total label stays 00:00. The duration is NaN, which isnan must
    // test because NaN compares unequal to every value.
    EXPECT_EQ(vc().totalTime()->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(std::isnan(vc().durationTime()));
}

TEST_F(MainWindowTest, SecondVideoStopsTheFirstAndPlaysThroughTheKeptFilter)
{
    openAndWaitForTick(clip(QStringLiteral("a.mp4")));
    // Choosing the filter with tag 4 must leave a pixellate filter object. Its pointer is kept to
    // check that the very same object survives the next open.
    vc().changeFilterWithButtonTag(4);
    const auto filter = vc().pixellateFilter();
    ASSERT_NE(filter, nullptr);
    // Told by the address each player plays: a new player may take the freed address of the old.
    const QUrl first = vc().player()->currentItem()->url();

    fixtures::ClipOptions options;
    options.colour = QColor(30, 200, 60);
    openAndWaitForTick(clip(QStringLiteral("b.mp4"), options));
    // The current item's URL differs because b.mp4 replaced a.mp4.
    EXPECT_NE(vc().player()->currentItem()->url(), first);
    // Pointer equality shows the filter object is kept across the open, not rebuilt as an equal
    // one.
    EXPECT_EQ(vc().pixellateFilter(), filter);
    const auto targets = vc().fileMovie()->targets();
    ASSERT_EQ(targets.size(), 1u);
    // The new movie source feeds exactly one target, the kept filter. The cast to the consumer
    // base makes the two pointers comparable.
    EXPECT_EQ(targets[0], static_cast<platform::gpu::ImageConsumer*>(filter.get()));
    EXPECT_EQ(vc().myvideoName()->text(), QStringLiteral("b.mp4"));
    // After a second open there is still one status observation, not two.
    EXPECT_EQ(vc().statusObservationCount(), 1);
}

// A file that shows no picture of its own never shows the picture of the video before it.
TEST_F(MainWindowTest, AVideoWithoutAPictureOfItsOwnShowsBlackNotTheOneBefore)
{
    using namespace platform::media;
    // A red picture in the preview makes any leftover of this video easy to tell apart from the
    // expected black.
    fixtures::ClipOptions red;
    red.colour = QColor(230, 20, 20);
    fixtures::ClipOptions withSound;
    withSound.audio = true;
    const Asset withPicture(QUrl::fromLocalFile(clip(QStringLiteral("with-picture.mp4"), withSound)));
    // Builds a file with sound and no picture. The audio track of a clip made with audio is copied
    // over its whole duration into a new composition.
    Composition sound;
    sound.addMutableTrack(TrackKind::Audio)
        .insertTimeRange(MediaTimeRange{MediaTime::zero(), withPicture.duration()}, withPicture,
                         withPicture.tracksWithKind(TrackKind::Audio).front(), MediaTime::zero());
    // The export runs asynchronously with an empty completion handler, and waitUntilFinished
    // blocks until it ends. Only a Completed status lets the test go on.
    ExportSession session(sound, presetName1280x720);
    const QString soundOnly = m_dir.filePath(QStringLiteral("sound-only.mp4"));
    session.setOutputUrl(QUrl::fromLocalFile(soundOnly));
    session.exportAsynchronously([] {});
    session.waitUntilFinished();
    ASSERT_EQ(session.status(), ExportSession::Status::Completed);
    // A text file with an .mp4 name carries the video extension but holds no media.
    const QString notAVideo = m_dir.filePath(QStringLiteral("notes.mp4"));
    QFile text(notAVideo);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a shopping list, not a movie\n");
    text.close();

    // Three paths without a picture of their own: sound only, plain text, and gone.mp4, which is
    // never created.
    for (const QString& path : {soundOnly, notAVideo, m_dir.filePath(QStringLiteral("gone.mp4"))}) {
        SCOPED_TRACE(path.toStdString());
        // Each round first reopens the red clip and waits for red in the preview, so every case
        // starts from a picture that black must replace.
        openAndWaitForTick(clip(QStringLiteral("red.mp4"), red));
        ASSERT_TRUE(waitForPreviewColour(red.colour, 30));
        vc().lsViewGetFileURL(QUrl::fromLocalFile(path));
        // Black has up to 5000 ms to appear after the failed open.
        EXPECT_TRUE(waitForPreviewColour(QColor(Qt::black), 0, 5000));
        // Any alerts the failed open raised are deleted, so the next round starts without one.
        for (auto* alert : window()->findChildren<QMessageBox*>())
            delete alert;
    }
}

// A web address that cannot be reached is told as such, not as a damaged file.
TEST_F(MainWindowTest, AWebAddressThatCannotBeReachedIsToldInPlainWords)
{
    // Listening picks a free local port, and closing frees it again, so nothing listens on that
    // port when the address is opened.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    vc().lsViewGetFileURL(QUrl(QStringLiteral("http://127.0.0.1:%1/movie.mp4").arg(port)));
    QMessageBox* alert = nullptr;
    // The alert can come later, so the test polls up to 20 s for a QMessageBox child of the window
    // and keeps it in alert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = window()->findChild<QMessageBox*>()) != nullptr; }, 20000));
    // The informative text is the cannot-play line followed by the reason given for a network
    // address, not the one for a damaged file.
    EXPECT_EQ(alert->informativeText(), QStringLiteral("无法播放该视频\n无法打开该网络地址"));
    delete alert;
}

// A file the user may not read is told as such, not as a damaged file.
TEST_F(MainWindowTest, AFileThatMayNotBeReadIsToldAsSuch)
{
    // In the parent process the test reruns itself in a child that obeys file permissions and
    // returns. Only the child goes on past this line.
    if (!fixtures::isFaultChild())
        return fixtures::runInFaultChild({.obeyPermissions = true});
    const QString locked = clip(QStringLiteral("locked.mp4"));
    // Clearing every permission bit leaves the clip unreadable even by its owner.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Faults are applied only after the clip has been written and locked.
    fixtures::applyFaults();
    vc().lsViewGetFileURL(QUrl::fromLocalFile(locked));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = window()->findChild<QMessageBox*>()) != nullptr; }, 20000));
    // The reason given is the one for a missing read permission, not the one for a damaged file.
    EXPECT_EQ(alert->informativeText(), QStringLiteral("无法播放该视频\n没有读取该文件的权限"));
    delete alert;
}

// The label shows the file's own name: a "%" in it is a character, not an escape.
TEST_F(MainWindowTest, FileNameIsShownAsTheFileIsNamed)
{
    // Each name contains "%": once followed by two hex digits, once by two other letters, and once
    // at the end. The label must show each name exactly as the file is named.
    for (const QString& name : {QStringLiteral("a%41.mp4"), QStringLiteral("b%zz.mp4"), QStringLiteral("名字 100%.mp4")}) {
        openAndWaitForTick(clip(name));
        EXPECT_EQ(vc().myvideoName()->text(), name);
    }
}

TEST_F(MainWindowTest, OpenDialogOpensOnlyTheFirstChosenFile)
{
    const QStringList files{clip(QStringLiteral("one.mp4")), clip(QStringLiteral("two.mp4")),
                            clip(QStringLiteral("three.mp4"))};
    // The driver is handed all three files as the dialog's choice.
    DialogDriver driver(files);
    // The action is called with a null sender, as the tests do for every action.
    vc().openFile(nullptr);
    EXPECT_EQ(driver.opened, 1);
    ASSERT_NE(vc().openPanel(), nullptr);
    // The panel keeps all three URLs, while only its single URL() becomes the current one.
    ASSERT_EQ(vc().openPanel()->URLs().size(), 3);
    EXPECT_EQ(vc().currentURL(), vc().openPanel()->URL());
    // That URL, in local-path form, is one of the three files made above.
    EXPECT_TRUE(files.contains(vc().currentURL().toLocalFile()));
}

TEST_F(MainWindowTest, CancelledDialogOpensNothing)
{
    // With no files given, the dialog offers nothing. Afterwards nothing is marked as dragged in,
    // and the current URL stays empty.
    DialogDriver driver;
    vc().openFile(nullptr);
    EXPECT_EQ(driver.opened, 1);
    EXPECT_FALSE(vc().hasDraggedFiles());
    EXPECT_TRUE(vc().currentURL().isEmpty());
}

TEST_F(MainWindowTest, OnlyTheSecondMouseUpOfAClickSequenceOpensTheDialog)
{
    DialogDriver driver;
    // Through the window, as the window system delivers clicks (press, release, press, release).
    QWindow* handle = window()->windowHandle();
    // The point lies 5 px from the view's left and 300 px down. It is mapped to window coordinates
    // because the events go through the window handle.
    const QPoint at = vc().view()->mapTo(window(), QPoint(5, 300));
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    // A single click, then 50 ms of waiting: no dialog opens.
    QTest::qWait(50);
    EXPECT_EQ(driver.opened, 0);
    // The double click's second release opens the dialog. The test waits up to 5 s for exactly one
    // opening.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.opened == 1; }, 5000));

    // Direct mouse-ups with click counts 1 and 3 open no further dialog, so only a count of 2
    // opens one.
    vc().mouseUp(1);
    vc().mouseUp(3);
    EXPECT_EQ(driver.opened, 1);
}
