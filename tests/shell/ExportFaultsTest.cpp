// Exports that meet the faults a user meets: a folder that cannot be written in, a full disk, a
// source cut short or unreadable, the window closed part-way. Each must end at once with a message,
// leave nothing of its own (no part file, nothing new at the path) and keep a file that was at the
// path byte for byte; a successful export replaces such a file whole, as a new file of the user's.
#include "ExportFixture.h"

#include "FaultChild.h"
#include "platform/gpu/FileMovieSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

enum class Route { Trim, Filter, TrimAndFilter };

const char* routeName(Route route)
{
    switch (route) {
    case Route::Trim: return "trim";
    case Route::Filter: return "filter";
    case Route::TrimAndFilter: return "trim and filter";
    }
    return "";
}

constexpr Route kAllRoutes[] = {Route::Trim, Route::Filter, Route::TrimAndFilter};

// The mode a new file of this process gets: 0666 less the umask.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return 0666 & ~mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 0;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class ExportFaultsTest : public ExportTest {
protected:
    // Chooses the route's edits on the opened source (the trim range is two seconds from 0.5 s)
    // and starts the export to destination.
    void startExport(Route route, const QString& destination)
    {
        vc().changeFilterWithButtonTag(route == Route::Trim ? 0 : 2);
        vc().setDurationTime(60);
        if (route == Route::Filter)
            vc().cutVideoWithStartTimeWithCutLenght(0, 0);
        else
            vc().cutVideoWithStartTimeWithCutLenght(0.5, 2);
        vc().saveVideoToPath(destination);
    }

    QByteArray writeEarlierFile(const QString& path)
    {
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char('a' + i % 26));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return bytes;
    }

    // The visible alerts that tell a failure: "提示" over "导出失败" and the reason.
    QList<QMessageBox*> failureAlerts() const
    {
        QList<QMessageBox*> found;
        for (QMessageBox* box : window()->findChildren<QMessageBox*>())
            if (box->isVisible() && box->text() == QStringLiteral("提示")
                && box->informativeText().startsWith(QStringLiteral("导出失败")))
                found.append(box);
        return found;
    }

    // The export has ended at once as a failure told to the user (long before the watchdog's
    // minute), leaving the destination as it was (absent, or the earlier bytes) and no part file.
    void expectFailedLeavingNothing(const QString& destination, const QByteArray& earlier,
                                    const QString& reasonPart = QString())
    {
        ASSERT_TRUE(waitForExportEnd(30000));
        const auto failures = failureAlerts();
        ASSERT_EQ(failures.size(), 1);
        if (!reasonPart.isEmpty()) {
            EXPECT_TRUE(failures.front()->informativeText().contains(reasonPart))
                << failures.front()->informativeText().toStdString();
        }
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 0);
        EXPECT_EQ(alertCount(QStringLiteral("导出超时,视频过长或格式不支持")), 0);
        EXPECT_TRUE(vc().alterView()->isHidden());
        QCoreApplication::sendPostedEvents();   // the writer's queued ending step, if any
        EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("00%")) << "a failed export is no hundred per cent";
        if (earlier.isNull())
            EXPECT_FALSE(QFile::exists(destination));
        else
            EXPECT_EQ(contents(destination), earlier);
        EXPECT_EQ(partFiles(QFileInfo(destination).absolutePath()), QStringList());
        closeAlerts();
    }

    // Where the trim-and-filter route keeps its temporary clip.
    static QString clipFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("Documents"));
    }

    void reopenWindow()
    {
        m_controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
        ASSERT_TRUE(m_controller);
        m_controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
};

// A folder the user cannot write in: every route fails at once, saying why, and the file already
// there stays as it was. Root ignores permissions, so the test drops that right in a child.
TEST_F(ExportFaultsTest, AReadOnlyFolderFailsAtOnceAndKeepsTheEarlierFile)
{
    if (!fixtures::isFaultChild())
        return fixtures::runInFaultChild({.obeyPermissions = true});
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 4, true));
    const QString folder = out(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString destination = QDir(folder).filePath(QStringLiteral("earlier.mp4"));
    const QByteArray earlier = writeEarlierFile(destination);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    fixtures::applyFaults();
    ASSERT_FALSE(QFile(QDir(folder).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly));

    for (const Route route : kAllRoutes) {
        SCOPED_TRACE(routeName(route));
        startExport(route, destination);
        expectFailedLeavingNothing(destination, earlier, QStringLiteral("无法在所选的文件夹中写入文件,请选择其他位置"));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A disk that fills up part-way (here: every file may grow to 100 kB only, so a write past it fails
// as on a full disk): the writer's failure ends the export at once, on every route.
TEST_F(ExportFaultsTest, AFullDiskFailsAtOnceAndKeepsTheEarlierFile)
{
    if (!fixtures::isFaultChild())
        return fixtures::runInFaultChild({.fileSizeLimitBytes = 100'000});
    openAndWaitForTick(noisyClip(QStringLiteral("noise.mp4"), 30));
    std::vector<std::pair<QString, QByteArray>> destinations;
    for (const Route route : kAllRoutes) {
        const QString destination = out(QStringLiteral("earlier-%1.mp4").arg(int(route)));
        destinations.emplace_back(destination, writeEarlierFile(destination));
    }
    fixtures::applyFaults();

    for (const Route route : kAllRoutes) {
        SCOPED_TRACE(routeName(route));
        const auto& [destination, earlier] = destinations[size_t(route)];
        startExport(route, destination);
        expectFailedLeavingNothing(destination, earlier, QStringLiteral("磁盘空间不足,导出的视频没能写完"));
    }
    EXPECT_EQ(partFiles(clipFolder()), QStringList());
}

// The source is cut short and removed while the filter route reads it: the reading fails, and so
// does the export, instead of a "success" with the frames read so far.
TEST_F(ExportFaultsTest, ASourceCutShortMidExportFails)
{
    const QString source = noisyClip(QStringLiteral("noise.mp4"), 60);
    openWithFilter(source, 2);
    const QString destination = out(QStringLiteral("earlier.mp4"));
    const QByteArray earlier = writeEarlierFile(destination);
    vc().saveVideoToPath(destination);
    ASSERT_TRUE(waitForSourceProgress(0.15f));
    ASSERT_LT(vc().movieFile()->progress(), 0.5f);
    {
        QFile file(source);
        ASSERT_TRUE(file.resize(file.size() / 2));
        ASSERT_TRUE(file.remove());
    }
    expectFailedLeavingNothing(destination, earlier, QStringLiteral("视频文件已被移动或删除"));
    EXPECT_EQ(vc().movieFile()->progress(), 0.0f);
}

// The folder the export writes into is removed part-way: the export fails within the watchdog's
// second, not once it has read everything and cannot put its file in place.
TEST_F(ExportFaultsTest, AFolderRemovedMidExportFailsAtOnce)
{
    openWithFilter(noisyClip(QStringLiteral("noise.mp4"), 300), 2);
    const QString folder = out(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString destination = QDir(folder).filePath(QStringLiteral("out.mp4"));
    vc().saveVideoToPath(destination);
    ASSERT_TRUE(waitForSourceProgress(0.05f));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    float mostRead = 0;
    QElapsedTimer waited;
    waited.start();
    while (vc().isExporting() && waited.elapsed() < 60000) {
        mostRead = std::max(mostRead, vc().movieFile()->progress());
        QTest::qWait(5);
    }
    EXPECT_LT(mostRead, 1.0f) << "told before the source was read to its end";
    expectFailedLeavingNothing(destination, QByteArray(), QStringLiteral("所选的文件夹已不存在,请选择其他位置"));
}

// A source that cannot be read, or has no picture, fails through the filter route at once with
// the source's reason; nothing is made at the path.
TEST_F(ExportFaultsTest, AnUnreadableSourceOrOneWithoutPictureFailsAtOnce)
{
    const QString fake = out(QStringLiteral("fake.mp4"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(779, 'x'));
    }
    struct Case {
        QString source;
        QString reason;
        bool earlierFile;
        double length = 0;   // above 0: the trim-and-filter route
    };
    const QString sound = soundOnlyClip(QStringLiteral("sound.mp4"));
    // A video opened from the temporary clip's own path (a file left by an earlier export).
    const QString clip = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                             .filePath(QStringLiteral("Documents/Velmora.mp4"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(clip).absolutePath()));
    QFile::remove(clip);
    ASSERT_TRUE(QFile::copy(noisyClip(QStringLiteral("clip.mp4"), 30), clip));
    const QByteArray clipBytes = contents(clip);
    const Case cases[] = {
        {fake, QStringLiteral("视频文件已损坏或在导出时被改动,无法完整读取"), false},
        {fake, QStringLiteral("视频文件已损坏或在导出时被改动,无法完整读取"), true},
        // Told in the terms of the chosen file, never of the temporary clip.
        {sound, QStringLiteral("这个文件只有声音,没有可以加滤镜的画面"), false},
        {sound, QStringLiteral("这个文件只有声音,没有可以加滤镜的画面"), true, 1},
        {clip, QStringLiteral("这个视频是导出用的临时文件"), false, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const QString destination = out(QStringLiteral("out-%1.mp4").arg(index++));
        const QByteArray earlier = c.earlierFile ? writeEarlierFile(destination) : QByteArray();
        vc().setCurrentURL(QUrl::fromLocalFile(c.source));
        vc().changeFilterWithButtonTag(2);
        vc().setDurationTime(60);
        vc().cutVideoWithStartTimeWithCutLenght(0, c.length);
        ASSERT_EQ(vc().cutVideoLeght(), c.length);
        vc().saveVideoToPath(destination);
        expectFailedLeavingNothing(destination, earlier, c.reason);
    }
    EXPECT_EQ(contents(clip), clipBytes) << "the video opened was deleted by its own export";
}

// Closing the window part-way cancels the export: nothing of it is left or goes on being written
// once the controller has gone, and the earlier file at the path is untouched.
TEST_F(ExportFaultsTest, ClosingTheWindowCancelsTheRunningExport)
{
    // Long enough to be surely running when the window closes, at any machine's speed.
    const QString source = noisyClip(QStringLiteral("noise.mp4"), 150, 640, 480);
    for (const Route route : {Route::Trim, Route::Filter}) {
        SCOPED_TRACE(routeName(route));
        if (!m_controller)
            reopenWindow();
        openAndWaitForTick(source);
        const QString destination = out(QStringLiteral("earlier-%1.mp4").arg(int(route)));
        const QByteArray earlier = writeEarlierFile(destination);
        vc().changeFilterWithButtonTag(route == Route::Trim ? 0 : 2);
        vc().setDurationTime(60);
        vc().cutVideoWithStartTimeWithCutLenght(0, route == Route::Trim ? 12 : 0);
        vc().saveVideoToPath(destination);
        ASSERT_TRUE(QTest::qWaitFor([&] { return vc().exportProgress() > 0.02f; }, 60000));
        ASSERT_LT(vc().exportProgress(), 0.5f);

        QElapsedTimer closing;
        closing.start();
        window()->close();
        EXPECT_FALSE(vc().isExporting());
        m_controller.reset();   // as the application does once its last window has closed
        RecordProperty(std::string("closeMs_") + (route == Route::Trim ? "trim" : "filter"),
                       int(closing.elapsed()));
        EXPECT_EQ(contents(destination), earlier);
        EXPECT_EQ(partFiles(m_dir.path()), QStringList());
        EXPECT_EQ(partFiles(clipFolder()), QStringList());
    }
}

// A successful export replaces an earlier file whole (whatever its mode, the new file has the mode
// of any new file of the user's), leaves no part file, and says so in the informative text of a
// sheet without a message text.
TEST_F(ExportFaultsTest, ASuccessfulExportReplacesTheEarlierFileAsANewFile)
{
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 4, true));
    for (const Route route : kAllRoutes) {
        SCOPED_TRACE(routeName(route));
        const QString destination = out(QStringLiteral("earlier-%1.mp4").arg(int(route)));
        const QByteArray earlier = writeEarlierFile(destination);
        ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0600), 0);
        startExport(route, destination);
        ASSERT_TRUE(waitForExportEnd());
        QMessageBox* success = nullptr;
        for (QMessageBox* box : window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                success = box;
        ASSERT_NE(success, nullptr);
        EXPECT_EQ(success->text(), QString());
        EXPECT_EQ(success->informativeText(), QStringLiteral("导出成功"));
        EXPECT_NE(contents(destination), earlier);
        EXPECT_GT(gputest::probeMovie(destination).videoTimes.size(), 0u);
        EXPECT_EQ(modeOf(destination), newFileMode());
        EXPECT_EQ(partFiles(m_dir.path()), QStringList());
        closeAlerts();
    }
}
