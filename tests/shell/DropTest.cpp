// The drop target: real drag data (file addresses, a web link, refused files) sent to the main
// window's left pane as Qt's drag and drop events.
#include "LaunchFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Holds the outcome of one drag; dropped stays false whenever entered is false, because the drop
// is then never sent.
struct DropResult {
    bool entered = false;
    bool dropped = false;
};

// Drags data over the view and drops it there, as the window system's drag would.
DropResult dragAndDrop(LSView* view, QMimeData* data)
{
    // Both events use the view's own centre, so the enter and the drop land on the same point, as
    // in one real drag.
    const QPoint centre = view->rect().center();
    // All three actions are offered; which one the view chooses is read back from dropAction().
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    DropResult result;
    // The enter counts only if it is accepted and copy is the chosen action; an accept that picks
    // move or link counts as a refusal.
    result.entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    // A refused enter ends the drag here, as the window system's drag would, so no drop event
    // reaches the view.
    if (!result.entered)
        return result;
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    // sendEvent delivers the event at once, so isAccepted() already holds the view's answer on the
    // next line.
    QCoreApplication::sendEvent(view, &drop);
    result.dropped = drop.isAccepted();
    return result;
}

// Builds one local-file URL per path, kept in the order given; the caller owns the data and must
// keep it alive while the events point at it.
std::unique_ptr<QMimeData> fileDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

class DropTest : public LaunchTest {
protected:
    void SetUp() override
    {
        // Launching has to finish first; only then is the left pane asked whether it accepts
        // drops.
        LaunchTest::SetUp();
        finishLaunching();
        // The pane becomes a drop target when it first draws.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vc().leftSplitView()->acceptDrops(); }, 5000));
    }
    LSView* pane() const { return vc().leftSplitView(); }
};

} // namespace

TEST(DropTargetTest, AViewThatHasNeverDrawnTakesNoDrops)
{
    // This view was just built and has never drawn, so it starts out refusing drops.
    LSView view;
    EXPECT_FALSE(view.acceptDrops());
    // Even an empty rectangle counts as a first draw and turns drops on.
    view.drawRect(QRect());
    EXPECT_TRUE(view.acceptDrops());
}

TEST_F(DropTest, AMovieAndAPhotoOpenTheMovie)
{
    const QString movie = clip(QStringLiteral("movie.mp4"));
    const QString photo = emptyFile(QStringLiteral("photo.jpg"));
    fixtures::LogCapture log;
    const auto data = fileDrag({movie, photo});
    const DropResult result = dragAndDrop(pane(), data.get());
    EXPECT_TRUE(result.entered);
    EXPECT_TRUE(result.dropped);
    // One log line lists every dragged path in the drag order, photo included; a second line comes
    // from the photo's check.
    EXPECT_EQ(log.count(QStringLiteral("pboardArray:(\"%1\", \"%2\")").arg(movie, photo)), 1);
    EXPECT_EQ(log.count(QStringLiteral("这是图片类")), 1);
    // The photo is left out of the kept paths, and the movie is the one opened.
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{movie});
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(movie));
    // The log line comes before the check's.
    const QStringList lines = log.lines();
    EXPECT_LT(lines.indexOf(QRegularExpression(QStringLiteral("^pboardArray:.*"))), lines.indexOf(QStringLiteral("这是图片类")));
}

TEST_F(DropTest, APhotoThenTwoMoviesOpenTheFirstMovieAndKeepBoth)
{
    const QString photo = emptyFile(QStringLiteral("photo.png"));
    const QString first = clip(QStringLiteral("first.mp4"));
    const QString second = clip(QStringLiteral("second.mov"));
    const auto data = fileDrag({photo, first, second});
    EXPECT_TRUE(dragAndDrop(pane(), data.get()).dropped);
    // The photo is dropped from the list, both movies stay in drag order, and the first of them is
    // opened.
    EXPECT_EQ(LSApplication::share().filePaths(), (QStringList{first, second}));
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(first));
}

TEST_F(DropTest, AFileWithoutExtensionPassesAndIsHandedOver)
{
    const QString bare = clip(QStringLiteral("movie"));
    const auto data = fileDrag({bare});
    EXPECT_TRUE(dragAndDrop(pane(), data.get()).dropped);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(bare));
}

TEST_F(DropTest, AWebLinkEntersButItsDropIsRefused)
{
    // A path is stored beforehand, so the empty list afterwards shows that the refused drop
    // cleared it.
    LSApplication::share().setFilePaths({QStringLiteral("before")});
    fixtures::LogCapture log;
    QMimeData data;
    // The address is not a local file, so the pane accepts the enter but logs "(null)" and refuses
    // the drop.
    data.setUrls({QUrl(QStringLiteral("https://example.org/movie.mp4"))});
    const DropResult result = dragAndDrop(pane(), &data);
    EXPECT_TRUE(result.entered);
    EXPECT_FALSE(result.dropped);
    EXPECT_EQ(log.count(QStringLiteral("pboardArray:(null)")), 1);
    EXPECT_TRUE(LSApplication::share().filePaths().isEmpty());
    EXPECT_TRUE(vc().currentURL().isEmpty());
}

TEST_F(DropTest, RefusedFilesOnlyAreDroppedOnNothing)
{
    // Both files are refused, and so the drop fails; only the .jpg produces the image log line.
    const auto data = fileDrag({emptyFile(QStringLiteral("a.jpg")), emptyFile(QStringLiteral("b.zip"))});
    fixtures::LogCapture log;
    const DropResult result = dragAndDrop(pane(), data.get());
    EXPECT_TRUE(result.entered);
    EXPECT_FALSE(result.dropped);
    EXPECT_EQ(log.count(QStringLiteral("这是图片类")), 1);
    EXPECT_TRUE(LSApplication::share().filePaths().isEmpty());
    EXPECT_TRUE(vc().currentURL().isEmpty());
}

TEST_F(DropTest, ADragWithoutAddressesIsRefusedAsItEnters)
{
    QMimeData data;
    // Plain text carries no URLs, so the drag is refused as soon as it enters.
    data.setText(QStringLiteral("/tmp/movie.mp4"));
    EXPECT_FALSE(dragAndDrop(pane(), &data).entered);
}

TEST(DropTargetTest, WithoutADelegateAcceptedPathsAreKeptAndTheDropStillSucceeds)
{
    QTemporaryDir dir;
    const QString movie = fixtures::clipIn(dir, QStringLiteral("movie.mp4"), {});
    // A bare view made here, outside the launched window; drawing it once below makes it accept
    // drops.
    LSView view;
    view.drawRect(QRect());
    const auto data = fileDrag({movie});
    EXPECT_TRUE(dragAndDrop(&view, data.get()).dropped);
    // The accepted path is still stored in the application's shared list.
    EXPECT_EQ(LSApplication::share().filePaths(), QStringList{movie});
}
