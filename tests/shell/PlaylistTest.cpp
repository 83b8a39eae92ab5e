// The playlist: its records in the default database, the second pane's rows, the double click,
// and the commands that fill, walk and empty it.
#include "EventLoopProbe.h"
#include "FreshScopeFixture.h"

#include "engine/Tools.h"
#include "engine/VideoInfomation.h"
#include "platform/store/Database.h"
#include "platform/store/Results.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"
#include "shell/LSApplication.h"
#include "shell/LSPlayListItem.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QMessageBox>
#include <sqlite3.h>
#include <sys/stat.h>

using platform::store::Database;
using platform::ui::TableView;

namespace {

std::shared_ptr<Database> defaultDatabase()
{
    Database::Opened opened = Database::defaultDatabase({&VideoInfomation::staticMetaObject});
    EXPECT_TRUE(opened.database) << opened.error.toStdString();
    return opened.database;
}

// Writes a record straight into the database, without reading any facts from the file. The
// duration is always "00:01" and the address is the file URL as a string, so a path that does not
// exist still gets a row.
void addRecord(const QString& title, const QString& path)
{
    VideoInfomation record;
    record.setTitle(title);
    record.setTotalTime(QStringLiteral("00:01"));
    record.setUrl(QUrl::fromLocalFile(path).toString());
    // This is a void helper, so a failed ASSERT_TRUE ends only this helper and the calling test
    // goes on.
    ASSERT_TRUE(defaultDatabase()->add(record));
}

// Returns the row view in column 0, or null when that view is not an LSPlayListItem.
LSPlayListItem* rowOf(TableView* table, int row)
{
    return qobject_cast<LSPlayListItem*>(table->viewAtColumnRow(0, row, true));
}

// The message box shown now, if any.
QMessageBox* shownMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    // A second pass over every widget finds a visible box that is not among the top-level widgets.
    // The first visible box found is returned.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

// Uses a fresh scope and window per test, so the default database starts absent.
class PlaylistTest : public FreshScopeWindowTest {
protected:
    // The pane counts as open when the split view's second size is above zero. value(1) gives 0
    // when there are fewer than two sizes, so a one-pane split reads as closed.
    bool paneIsOpen() const { return vc().splitView()->sizes().value(1) > 0; }
    TableView* openPane()
    {
        // showOrHidePlaylist toggles the pane (the pane test closes it with the same call), so it
        // is only called when the pane is closed.
        if (!paneIsOpen())
            vc().showOrHidePlaylist(nullptr);
        EXPECT_TRUE(paneIsOpen());
        TableView* table = vc().playlistTableView();
        // Waits up to 3 seconds for the table to become visible.
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 3000));
        return table;
    }
    // Gives a path inside the test directory; no file is made there unless a test writes one.
    QString missing(const QString& name) const { return m_dir.filePath(name); }
};

TEST_F(PlaylistTest, InitGivesALiveListOfTheDefaultDatabaseThatFollowsLaterWrites)
{
    // Until the playlist is needed, no database file is made.
    EXPECT_FALSE(QFile::exists(Database::defaultPath()));
    // The first call is what creates the database file that was checked as absent just above.
    vc().initPlaylistTableView();
    ASSERT_TRUE(vc().dataResults());
    EXPECT_EQ(vc().dataResults()->count(), 0);
    EXPECT_TRUE(QFile::exists(Database::defaultPath()));

    // Written afterwards by whatever fills the playlist: in the list without a second call.
    platform::store::Results* list = vc().dataResults();
    addRecord(QStringLiteral("later"), missing(QStringLiteral("later.mp4")));
    EXPECT_EQ(vc().dataResults(), list);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->at<VideoInfomation>(0)->title(), QStringLiteral("later"));

    // Calling it after the list exists neither replaces the list nor doubles its contents: the
    // pointer and the count of 1 stay.
    vc().addPlaylistKVO();
    EXPECT_EQ(vc().dataResults(), list);
    EXPECT_EQ(list->count(), 1);
}

TEST_F(PlaylistTest, FileFromTheFileManagerIsAddedOnceWithItsTexts)
{
    fixtures::ClipOptions twoAndAHalfSeconds;
    // If the name's 2.5 seconds holds, the expected "00:02" further down shows the fraction is
    // dropped, not rounded up.
    twoAndAHalfSeconds.frameCount = 75;
    const QString path = clip(QStringLiteral("holiday clip.mp4"), twoAndAHalfSeconds);
    LSApplication::share().setFilePaths({path});
    vc().playlistDataAddToDatabase();
    // The same path is added twice, and the count checked below must still be 1, so a second add
    // of one file is refused.
    vc().playlistDataAddToDatabase();
    // The facts are read off the window's thread, then written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().dataResults() && vc().dataResults()->count() > 0; }, 10000));
    // The extra 200 ms lets a late second write land before the count is checked to be exactly 1.
    QTest::qWait(200);
    ASSERT_EQ(vc().dataResults()->count(), 1);
    auto record = vc().dataResults()->at<VideoInfomation>(0);
    // The title is the file name without its extension.
    EXPECT_EQ(record->title(), QStringLiteral("holiday clip"));
    EXPECT_EQ(record->totalTime(), QStringLiteral("00:02"));
    EXPECT_EQ(record->size(), Tools::getVideoFileSizeInfoByPath(path));
    EXPECT_EQ(record->url(), QUrl::fromLocalFile(path).toString());
    // urlData stays null for a file added by path.
    EXPECT_TRUE(record->urlData().isNull());

    // Only files that can be played again from the list.
    QFile picture(m_dir.filePath(QStringLiteral("photo.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("not really a picture");
    picture.close();
    // Refused in turn: a file that is not a video, a path with no file, and an empty path.
    for (const QString& refused : {picture.fileName(), missing(QStringLiteral("gone.mp4")), QString()}) {
        LSApplication::share().setFilePaths({refused});
        vc().playlistDataAddToDatabase();
    }
    // An empty list of paths must add nothing either.
    LSApplication::share().setFilePaths({});
    vc().playlistDataAddToDatabase();
    QTest::qWait(200);
    EXPECT_EQ(vc().dataResults()->count(), 1);
}

TEST_F(PlaylistTest, ThePaneShowsOneRowPerRecordFollowsWritesAndCloses)
{
    const QString a = clip(QStringLiteral("a.mp4"));
    addRecord(QStringLiteral("a"), a);
    addRecord(QStringLiteral("gone"), missing(QStringLiteral("gone.mp4")));
    EXPECT_FALSE(paneIsOpen());

    // Opens the pane through the same button a user presses, not through showOrHidePlaylist.
    vc().playlist()->click(); // the top bar's playlist button
    ASSERT_TRUE(paneIsOpen());
    TableView* table = vc().playlistTableView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 3000));
    // A record whose file is missing still gets a row; it is only marked as unavailable.
    ASSERT_EQ(table->numberOfRows(), 2);
    LSPlayListItem* first = rowOf(table, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title()->text(), QStringLiteral("a"));
    EXPECT_EQ(first->totalTime()->text(), QStringLiteral("00:01"));
    EXPECT_EQ(first->url(), QUrl::fromLocalFile(a));
    EXPECT_TRUE(first->isItemAvailable());
    // Each row reports to the same object the tests call vc() on.
    EXPECT_EQ(first->delegate(), static_cast<LSPlaylistItemDelegate*>(&vc()));
    LSPlayListItem* gone = rowOf(table, 1);
    EXPECT_FALSE(gone->isItemAvailable());
    // The mark is shown or hidden when the row is drawn, so both checks wait rather than reading
    // it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone->disableView()->isVisible(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first->disableView()->isVisible(); }, 3000));

    // Added as the file manager adds it: with its size text.
    LSApplication::share().setFilePaths({clip(QStringLiteral("A holiday by the sea, the second week.mp4"))});
    vc().playlistDataAddToDatabase();
    // The open pane picks up the third record without being reopened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->numberOfRows() == 3; }, 10000));
    QTest::qWait(100);
    saveScreenshot(window(), QStringLiteral("playlist-pane"));

    vc().showOrHidePlaylist(nullptr);
    EXPECT_FALSE(paneIsOpen());
}

TEST_F(PlaylistTest, DoubleClickOpensOnlyTheSelectedAvailableRowAndAlwaysClearsTheFlag)
{
    const QString a = clip(QStringLiteral("a.mp4"));
    addRecord(QStringLiteral("a"), a);
    addRecord(QStringLiteral("gone"), missing(QStringLiteral("gone.mp4")));
    TableView* table = openPane();
    ASSERT_EQ(table->numberOfRows(), 2);

    // No row selected: only the flag.
    LSApplication::share().setIsDoubleClickOpen(true);
    // With no selected row, the call below must do nothing but clear the flag.
    table->deselectAll();
    // Called directly with the table as sender, as the table's double click would do.
    vc().doubleClickTableViewRow(table);
    EXPECT_FALSE(LSApplication::share().isDoubleClickOpen());
    EXPECT_TRUE(vc().currentURL().isEmpty());

    // A row whose file is missing: nothing opens.
    LSApplication::share().setIsDoubleClickOpen(true);
    // The point (40, 20) lies inside the row. The double click selects row 1 and clears the flag
    // even though nothing opens.
    QTest::mouseDClick(rowOf(table, 1), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_FALSE(LSApplication::share().isDoubleClickOpen());
    EXPECT_TRUE(vc().currentURL().isEmpty());

    // An available row: its video opens as any address does.
    fixtures::LogCapture log;
    QTest::mouseDClick(rowOf(table, 0), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(a));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 8000));
    // The name shown keeps its extension, unlike the row's title "a".
    EXPECT_EQ(vc().myvideoName()->text(), QStringLiteral("a.mp4"));
}

// A file removed while its row is shown: the double click finds it gone, marks the row and opens
// nothing (instead of opening it and telling the user the file does not exist); put back, it
// opens again.
TEST_F(PlaylistTest, ARowWhoseFileWentWhileShownIsMarkedAtTheDoubleClick)
{
    const QString a = clip(QStringLiteral("a.mp4"));
    addRecord(QStringLiteral("a"), a);
    TableView* table = openPane();
    ASSERT_EQ(table->numberOfRows(), 1);
    ASSERT_TRUE(rowOf(table, 0)->isItemAvailable());

    // Moved aside rather than deleted, so the same file can be put back below.
    const QString aside = a + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(a, aside));
    QTest::mouseDClick(rowOf(table, 0), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(rowOf(table, 0)->isItemAvailable());
    EXPECT_TRUE(vc().currentURL().isEmpty());
    // No message box appears; the double click itself checks the file and marks the row.
    EXPECT_EQ(shownMessageBox(), nullptr);

    ASSERT_TRUE(QFile::rename(aside, a));
    QTest::mouseDClick(rowOf(table, 0), Qt::LeftButton, {}, QPoint(40, 20));
    // Availability is checked again at each double click, so the row becomes available once the
    // file is back.
    EXPECT_TRUE(rowOf(table, 0)->isItemAvailable());
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(a));
}

// A row whose file was replaced by a named pipe that no program writes into: opening it would wait
// for a writer. The row is marked, and neither the double click nor next opens it.
TEST_F(PlaylistTest, ARowWhoseFileIsNowANamedPipeIsMarkedAndNeverOpened)
{
    const QString a = clip(QStringLiteral("a.mp4"));
    const QString b = clip(QStringLiteral("b.mp4"));
    addRecord(QStringLiteral("a"), a);
    addRecord(QStringLiteral("b"), b);
    TableView* table = openPane();
    ASSERT_TRUE(rowOf(table, 0)->isItemAvailable());
    ASSERT_TRUE(QFile::remove(a));
    // Puts a named pipe with mode 0600 at the same path; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(a).constData(), 0600), 0);

    // Records the longest gap between event-loop turns. A blocking open of the pipe would show up
    // as a gap.
    fixtures::EventLoopProbe probe;
    QTest::mouseDClick(rowOf(table, 0), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(rowOf(table, 0)->isItemAvailable());
    EXPECT_TRUE(vc().currentURL().isEmpty());
    // Skips the marked first row and opens b.
    vc().next(nullptr);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(b));
    // Gives a stalled open 300 ms to show up in the probe before the gap is checked.
    QTest::qWait(300);
    EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
}

TEST_F(PlaylistTest, NextOpensTheFollowingRecordWhoseFileIsThere)
{
    const QString a = clip(QStringLiteral("a.mp4"));
    const QString b = clip(QStringLiteral("b.mp4"));
    addRecord(QStringLiteral("a"), a);
    addRecord(QStringLiteral("gone"), missing(QStringLiteral("gone.mp4")));
    addRecord(QStringLiteral("b"), b);
    TableView* table = openPane();

    // The first call opens row 0. The second moves from a past row 1, whose file is missing, to
    // row 2. The third, from the last row, leaves b open.
    vc().next(nullptr); // the current video is in no entry: the first one
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(a));
    EXPECT_EQ(table->selectedRow(), 0);
    vc().next(nullptr); // past the missing file
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(b));
    EXPECT_EQ(table->selectedRow(), 2);
    vc().next(nullptr); // the last entry: nothing further
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(b));
}

TEST_F(PlaylistTest, ClearAllDeletesEveryRecordOnlyAfterTheUserConfirms)
{
    // With no records, clearAll shows no box at all.
    vc().clearAll(nullptr);
    EXPECT_EQ(shownMessageBox(), nullptr) << "nothing to ask about an empty list";

    addRecord(QStringLiteral("a"), missing(QStringLiteral("a.mp4")));
    addRecord(QStringLiteral("b"), missing(QStringLiteral("b.mp4")));
    TableView* table = openPane();
    ASSERT_EQ(table->numberOfRows(), 2);

    vc().clearAll(nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownMessageBox()) != nullptr; }, 3000));
    // Cancel keeps both records.
    box->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(vc().dataResults()->count(), 2);
    // Waits for the cancelled box to go, or the next search could return that old box.
    EXPECT_TRUE(QTest::qWaitFor([] { return shownMessageBox() == nullptr; }, 3000));

    vc().clearAll(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownMessageBox()) != nullptr; }, 3000));
    QAbstractButton* confirm = nullptr;
    // The confirm button is found by its destructive role; its text is then checked on its own.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            confirm = button;
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), QStringLiteral("清空"));
    confirm->click();
    // After confirming, both the records and the table rows are gone as soon as the click returns.
    EXPECT_EQ(vc().dataResults()->count(), 0);
    EXPECT_EQ(table->numberOfRows(), 0);
}

TEST_F(PlaylistTest, ARowsCloseButtonRemovesItsRecord)
{
    addRecord(QStringLiteral("a"), missing(QStringLiteral("a.mp4")));
    addRecord(QStringLiteral("b"), missing(QStringLiteral("b.mp4")));
    TableView* table = openPane();
    LSPlayListItem* second = rowOf(table, 1);
    // The close button shows only while the pointer is over the row, so an enter event is sent
    // directly.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(second, &enter);
    ASSERT_TRUE(second->closeBtn()->isVisible());
    QTest::mouseClick(second->closeBtn(), Qt::LeftButton);
    // Only the clicked row's record is deleted; "a" remains in both the records and the rows.
    ASSERT_EQ(vc().dataResults()->count(), 1);
    EXPECT_EQ(vc().dataResults()->at<VideoInfomation>(0)->title(), QStringLiteral("a"));
    EXPECT_EQ(table->numberOfRows(), 1);
    EXPECT_EQ(rowOf(table, 0)->title()->text(), QStringLiteral("a"));
}

TEST_F(PlaylistTest, ADatabaseThatCannotBeOpenedIsToldAndLeftAsItWas)
{
    const QString path = Database::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A file of 2048 identical bytes put at the default path before anything opens it.
    const QByteArray garbage(2048, '\x5a');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // Opening the pane is what tries to open the database; the failure is shown in a box that
    // includes the path.
    vc().showOrHidePlaylist(nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownMessageBox()) != nullptr; }, 3000));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("无法打开播放列表"))) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains(path));
    box->close();
    // After the failure no list is kept and the table is empty.
    EXPECT_EQ(vc().dataResults(), nullptr);
    EXPECT_EQ(vc().playlistTableView()->numberOfRows(), 0);

    // The other commands leave it alone too.
    LSApplication::share().setFilePaths({clip(QStringLiteral("a.mp4"))});
    // Adding, moving to the next row and clearing must each leave the file byte for byte as it
    // was, which the comparison below checks.
    vc().playlistDataAddToDatabase();
    vc().next(nullptr);
    vc().clearAll(nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

// ---- the row on its own ----

TEST(PlaylistRow, ANewRowIsUnavailableAndShowsItsMarkInTheCentre)
{
    // A new row starts unavailable, and grab() lays it out and draws it without showing it.
    LSPlayListItem row;
    row.resize(260, 64);
    EXPECT_FALSE(row.isItemAvailable());
    row.grab();
    ASSERT_TRUE(row.disableView());
    EXPECT_TRUE(row.disableView()->isVisibleTo(&row));
    EXPECT_EQ(row.disableView()->size(), QSize(24, 24));
    // For a 260 by 64 row, QRect::center gives (129, 31), so the 24 by 24 mark sits at (118, 20).
    EXPECT_EQ(row.disableView()->geometry().center(), row.rect().center());
    EXPECT_FALSE(row.disableView()->pixmap().isNull());

    // Available: the mark goes at the next draw but stays with the row; unavailable again, it is back.
    row.setIsItemAvailable(true);
    // The mark follows availability only when drawn, so each change is followed by a grab.
    row.grab();
    EXPECT_FALSE(row.disableView()->isVisibleTo(&row));
    // Hidden, the mark keeps the row as its parent, so it can be shown again without being
    // recreated.
    EXPECT_EQ(row.disableView()->parentWidget(), &row);
    row.setIsItemAvailable(false);
    row.grab();
    EXPECT_TRUE(row.disableView()->isVisibleTo(&row));
}

TEST(PlaylistRow, TitleWrapsToTwoLinesAtMost)
{
    LSPlayListItem row;
    row.resize(260, 64);
    row.title()->setText(QStringLiteral("Short"));
    row.grab();
    // The title is allowed to wrap, and the short text stays on one line.
    EXPECT_FALSE(row.title()->usesSingleLineMode());
    EXPECT_EQ(row.title()->maximumNumberOfLines(), 2);
    EXPECT_EQ(row.title()->displayedLines(), QStringList{QStringLiteral("Short")});

    row.title()->setText(QStringLiteral("A very long title of a holiday video that goes on and on and on, "
                                        "far longer than any row of the playlist is wide"));
    row.grab();
    // The long text is cut to two lines, the second ending with the truncation mark.
    const QStringList lines = row.title()->displayedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    const QFontMetrics metrics(row.title()->font());
    // Each shown line fits the title's content width when measured in the title's own font.
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), row.title()->contentsRect().width());
}

TEST(PlaylistRow, CloseButtonShowsOnlyUnderThePointerAndReportsToTheDelegate)
{
    // A local delegate that only records which row asked to be deleted.
    struct Delegate : LSPlaylistItemDelegate {
        LSPlayListItem* deleted = nullptr;
        void lsPlaylistItemDeleteCurrentItem(LSPlayListItem* item) override { deleted = item; }
    } delegate;
    LSPlayListItem row;
    row.resize(260, 64);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // repaint draws at once, and each draw with no pointer over the row hides the button.
    row.repaint();
    EXPECT_FALSE(row.closeBtn()->isVisible()) << "hidden after every draw without the pointer";

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&row, &enter);
    row.repaint();
    EXPECT_TRUE(row.closeBtn()->isVisible());
    // Without a delegate a click does nothing; with one, it reports the row.
    QTest::mouseClick(row.closeBtn(), Qt::LeftButton);
    row.setDelegate(&delegate);
    QTest::mouseClick(row.closeBtn(), Qt::LeftButton);
    EXPECT_EQ(delegate.deleted, &row);

    QEvent leave(QEvent::Leave);
    // Leaving the row hides the button again at the next draw.
    QApplication::sendEvent(&row, &leave);
    row.repaint();
    EXPECT_FALSE(row.closeBtn()->isVisible());

    // One tracking area serves every draw: entered and exited, always active, the row its owner.
    const auto areas = platform::ui::TrackingArea::trackingAreasOf(&row);
    // After several draws there is still one area, so drawing reuses it instead of adding one each
    // time.
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas.first()->options(), 0x81u);
    EXPECT_EQ(areas.first()->owner(), &row);
}

TEST(PlaylistRow, SeparatorIsOnePointHighAcrossTheTopWhateverTheHeight)
{
    LSPlayListItem row;
    // Each height gets the same 300 by 1 line at the top.
    for (const int height : {40, 64, 120}) {
        row.resize(300, height);
        row.grab();
        QWidget* line = row.whiteLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->geometry(), QRect(0, 0, 300, 1)) << height;
        // Samples the middle of the line in a fresh grab, checking the drawn colour as well as the
        // geometry.
        EXPECT_EQ(row.grab().toImage().pixelColor(150, 0), QColor(170, 170, 170)) << height;
    }
}

TEST_F(PlaylistTest, AListLockedByAnotherProgramIsToldAndShownOnceFree)
{
    addRecord(QStringLiteral("a"), missing(QStringLiteral("a.mp4")));
    addRecord(QStringLiteral("b"), missing(QStringLiteral("b.mp4")));
    // The list is read before the lock is taken, so two records exist when the pane opens.
    vc().initPlaylistTableView();
    sqlite3* other = nullptr;
    // A second connection opened with SQLite directly. BEGIN EXCLUSIVE holds SQLite's exclusive
    // lock on the file until the ROLLBACK below.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(Database::defaultPath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The pane opens empty, but says why rather than passing for an empty list.
    vc().showOrHidePlaylist(nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownMessageBox()) != nullptr; }, 10000));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("无法打开播放列表"))) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("locked"))) << box->informativeText().toStdString();
    box->close();
    // While locked, the pane shows no rows, and the box says so.
    EXPECT_EQ(vc().playlistTableView()->numberOfRows(), 0);

    // Freed: shown again, the pane has both rows.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A toggle after the failure; openPane toggles again only if this call left the pane closed.
    vc().showOrHidePlaylist(nullptr);
    TableView* table = openPane();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(shownMessageBox(), nullptr);
}

// A video opened while another program holds the database locked, whether the list was read
// before or not: the window answers throughout, and the entry is written once the program lets go.
TEST_F(PlaylistTest, AnEntryMadeWhileAnotherProgramHoldsTheListIsWrittenOnceFree)
{
    const QString first = clip(QStringLiteral("first.mp4"));
    const QString second = clip(QStringLiteral("second.mp4"));
    const struct {
        const char* name;
        QString path;
        bool listReadBefore;
    } cases[] = {
        {"list read before", first, true},
        {"list not read yet", second, false},
    };
    // Counts entries across both cases, because the database persists between them: 0 before the
    // first case, 1 before the second.
    qsizetype expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listReadBefore) {
            vc().initPlaylistTableView();
        } else {
            // After the restart the database file from the first case is there, but no list has
            // been read yet.
            restart();
            ASSERT_TRUE(QFile::exists(Database::defaultPath()));
            ASSERT_EQ(vc().dataResults(), nullptr);
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Database::defaultPath()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        fixtures::LogCapture log;
        fixtures::EventLoopProbe probe;
        LSApplication::share().setFilePaths({c.path});
        vc().playlistDataAddToDatabase();
        // For 1.5 seconds with the lock held, the probe checks that the window kept answering and
        // the log says why nothing was written.
        QTest::qWait(1500);
        EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
        EXPECT_GE(log.countStartingWith(QStringLiteral("Playlist: the database is locked by another program")), 1);
        // The count is read through the locking connection, which can read inside its own
        // transaction. It must still equal the entries made before this case.
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM VideoInfomation", -1, &count, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), int(expected)) << "nothing written while held";
        sqlite3_finalize(count);

        // Releasing the lock lets the pending entry be written, so the count rises to expected and
        // the newest record is this case's file.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ++expected;
        ASSERT_TRUE(QTest::qWaitFor([&] { return vc().dataResults() && vc().dataResults()->count() == expected; }, 10000));
        const auto record = vc().dataResults()->at<VideoInfomation>(expected - 1);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->url(), QUrl::fromLocalFile(c.path).toString());
        // The duration is "00:01" even though the lock was held when the entry was made.
        EXPECT_EQ(record->totalTime(), QStringLiteral("00:01"));
        EXPECT_LT(probe.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
    }
}
