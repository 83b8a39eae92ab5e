// The save button and the three export routes, end to end in the real window, checked on the files.
#include "ExportFixture.h"

#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/media/Player.h"
#include "platform/ui/Images.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>

namespace {

const QString clipFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("Documents/Velmora.mp4"));
}

void writeJunk(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie");
}

} // namespace

TEST_F(ExportTest, TrimRangeIsClampedToTheVideoAndKept)
{
    struct Case { double duration, start, length, wantStart, wantLength; bool emptyLogLine; };
    const Case cases[] = {
        {60, 57, 1, 57, 3, true},     // exactly three seconds before the end
        {60, 80, 20, 57, 3, true},    // past the end
        {60, 10, 50, 10, 50, false},  // ends exactly at the end
        {60, 10, 51, 10, 49, false},  // overruns: ends a second before the end
        {60, 0, 0, 0, 0, false},      // two empty fields: no range
        {60, -5, 65, -5, 65, false},  // negative values are kept
        {3, 0, 0, 0, 3, true},        // a video of three seconds: the last three
        {2, 0, 0, 0, 3, true},        // shorter: the whole video from 0, never a negative start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "D=" << c.duration << " start=" << c.start << " length=" << c.length);
        vc().setDurationTime(c.duration);
        fixtures::LogCapture log;
        vc().cutVideoWithStartTimeWithCutLenght(c.start, c.length);
        EXPECT_EQ(vc().cutVideoStartTime(), c.wantStart);
        EXPECT_EQ(vc().cutVideoLeght(), c.wantLength);
        EXPECT_EQ(log.count(QString()), c.emptyLogLine ? 1 : 0);
    }
    // The range outlives the video: opening another one leaves it as it is.
    vc().setDurationTime(60);
    vc().cutVideoWithStartTimeWithCutLenght(10, 20);
    openAndWaitForTick(bandedClip(QStringLiteral("short.mp4"), 2, false));
    EXPECT_EQ(vc().cutVideoStartTime(), 10);
    EXPECT_EQ(vc().cutVideoLeght(), 20);
}

TEST_F(ExportTest, NothingEditedGetsTheAlertAndTheVideoPlaysOn)
{
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 3, false));
    for (const double start : {0.0, 5.0}) {
        vc().setDurationTime(60);
        vc().cutVideoWithStartTimeWithCutLenght(start, 0);
        fixtures::LogCapture log;
        vc().outputVideo(nullptr);
        EXPECT_EQ(alertCount(QStringLiteral("您还没有编辑视频!")), 1);
        EXPECT_EQ(alertCount(QStringLiteral("提示")), 1);
        EXPECT_EQ(log.count(QStringLiteral("您还没有编辑视频哦")), 1);
        EXPECT_EQ(window()->findChild<QFileDialog*>(), nullptr);
        EXPECT_TRUE(vc().isPlaying());
        EXPECT_FALSE(vc().fileMovie()->targets().empty());
        EXPECT_FALSE(vc().isExporting());
        closeAlerts();
    }
}

// The save sheet: its name, message and type; OK exports to the chosen path (with ".mp4"), any
// other answer exports nothing and leaves the preview to the next press of play.
TEST_F(ExportTest, SaveSheetProposesVelmoraAndLeadsToTheExport)
{
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 2, true));
    vc().setDurationTime(60);
    vc().cutVideoWithStartTimeWithCutLenght(0.5, 1);

    fixtures::LogCapture log;
    vc().outputVideo(nullptr);
    auto* sheet = window()->findChild<QFileDialog*>(QStringLiteral("savePanel"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("选择你要保存的文件路径"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Velmora"));
    EXPECT_EQ(sheet->nameFilters(), QStringList{QStringLiteral("*.mp4")});
    EXPECT_FALSE(vc().isPlaying());
    EXPECT_TRUE(vc().fileMovie()->targets().empty());
    EXPECT_EQ(vc().player()->rate(), 0.0f);

    sheet->reject();
    EXPECT_EQ(log.count(QStringLiteral("result = 0")), 1);
    EXPECT_FALSE(vc().isExporting());
    EXPECT_TRUE(vc().isOutput());   // the next press of play rebuilds the preview
    vc().playeOrPauseVideoAction(nullptr);
    EXPECT_TRUE(vc().isPlaying());
    EXPECT_FALSE(vc().fileMovie()->targets().empty());

    vc().outputVideo(nullptr);
    sheet = window()->findChild<QFileDialog*>(QStringLiteral("savePanel"));
    ASSERT_NE(sheet, nullptr);
    sheet->setDirectory(m_dir.path());
    sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("chosen"));
    QMetaObject::invokeMethod(sheet, "accept");
    EXPECT_EQ(log.count(QStringLiteral("result = 1")), 1);
    EXPECT_TRUE(vc().isExporting());
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("chosen.mp4"))));
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
}

// A save refused after the sheet had stopped the preview (here: a negative length, with no filter
// to re-encode through) leaves the preview to the next press of play, as a cancelled sheet does.
TEST_F(ExportTest, ARefusedSaveBringsThePreviewBackAtTheNextPlay)
{
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 2, true));
    vc().setDurationTime(60);
    vc().cutVideoWithStartTimeWithCutLenght(0, -1);
    vc().outputVideo(nullptr);
    auto* sheet = window()->findChild<QFileDialog*>(QStringLiteral("savePanel"));
    ASSERT_NE(sheet, nullptr);
    sheet->setDirectory(m_dir.path());
    sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("refused"));
    QMetaObject::invokeMethod(sheet, "accept");
    EXPECT_EQ(alertCount(QStringLiteral("没有选择滤镜,无法导出视频")), 1);
    EXPECT_FALSE(vc().isExporting());
    EXPECT_TRUE(vc().fileMovie()->targets().empty());
    EXPECT_TRUE(vc().isOutput());
    closeAlerts();

    vc().playeOrPauseVideoAction(nullptr);
    EXPECT_TRUE(vc().isPlaying());
    EXPECT_FALSE(vc().fileMovie()->targets().empty());
}

// No filter, start 5, length 10: the export session writes the range as an MPEG-4 file straight to
// the chosen path (replacing the file there), and its completion is the one success message.
TEST_F(ExportTest, TrimRouteWritesTheRangeAsMpeg4)
{
    const QString source = bandedClip(QStringLiteral("long.mp4"), 20, true);
    openAndWaitForTick(source);
    vc().cutVideoWithStartTimeWithCutLenght(5, 10);
    const QString path = out(QStringLiteral("trim.mp4"));
    writeJunk(path);
    QFile::remove(clipFile());

    vc().saveVideoToPath(path);
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    EXPECT_EQ(vc().movieFile(), nullptr);   // no GPU stage on this route
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_FALSE(QFile::exists(clipFile()));
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_TRUE(vc().alterView()->isHidden());
    EXPECT_TRUE(vc().isOutput());
    EXPECT_TRUE(vc().outputTimer()->isPaused());
    QTest::qWait(1300);   // the watchdog stays quiet afterwards
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);

    const auto probe = gputest::probeMovie(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.majorBrand, QByteArray("isom"));
    EXPECT_EQ(probe.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probe.width, 160);   // the preset never enlarges
    EXPECT_EQ(probe.audioTracks, 1);
    EXPECT_NEAR(durationSeconds(probe, 0.1), 10.0, 0.15);
    EXPECT_TRUE(near(firstPicture(path).pixelColor(80, 60), bandColour(5), 12)) << firstPicture(path).pixelColor(80, 60).name().toStdString();
}

// A filter with no range: the current video is re-encoded through the GPU into a QuickTime H.264
// movie of exactly 1280 x 720, the picture fitted inside with black bars, the audio copied byte for
// byte.
TEST_F(ExportTest, FilterRouteReencodesTheCurrentVideoFittedInside1280x720)
{
    struct Case { int width, height; bool sideBySide; };
    for (const Case c : {Case{640, 480, true}, Case{1080, 1920, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        fixtures::ClipOptions options;
        options.width = c.width;
        options.height = c.height;
        options.fpsNum = 10;
        options.frameCount = 10;
        options.audio = true;
        options.paint = [c](int, QImage& image) {
            image.fill(QColor(200, 40, 90));
            QPainter p(&image);
            if (c.sideBySide)
                p.fillRect(QRect(image.width() / 2, 0, image.width() / 2, image.height()), QColor(40, 80, 200));
            else
                p.fillRect(QRect(0, image.height() / 2, image.width(), image.height() / 2), QColor(40, 80, 200));
        };
        const QString source = clip(QStringLiteral("in-%1.mp4").arg(c.width), options);
        openWithFilter(source, 2);   // colour invert; no range (a second-long video clamps any)
        const QString path = out(QStringLiteral("out-%1.mp4").arg(c.width));
        writeJunk(path);
        QFile::remove(clipFile());
        vc().saveVideoToPath(path);
        ASSERT_TRUE(waitForExportEnd());
        EXPECT_FALSE(QFile::exists(clipFile()));
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
        closeAlerts();

        const auto probe = gputest::probeMovie(path);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.majorBrand, QByteArray("qt  "));
        EXPECT_EQ(probe.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probe.width, 1280);
        EXPECT_EQ(probe.height, 720);
        const auto read = gputest::probeMovie(source);
        EXPECT_EQ(probe.videoTimes.size(), read.videoTimes.size());
        EXPECT_NEAR(durationSeconds(probe, 0.1), durationSeconds(read, 0.1), 0.001);
        ASSERT_FALSE(read.audioPackets.empty());
        EXPECT_EQ(probe.audioPackets, read.audioPackets);

        const QImage picture = firstPicture(path);
        const QColor first = inverted(QColor(200, 40, 90)), second = inverted(QColor(40, 80, 200));
        const QPoint a = c.sideBySide ? QPoint(600, 360) : QPoint(640, 320);
        const QPoint b = c.sideBySide ? QPoint(680, 360) : QPoint(640, 400);
        EXPECT_TRUE(near(picture.pixelColor(a), first, 14)) << picture.pixelColor(a).name().toStdString();
        EXPECT_TRUE(near(picture.pixelColor(b), second, 14)) << picture.pixelColor(b).name().toStdString();
    }
}

// A filter with a range: the export session cuts the range into the temporary clip (in the
// application's data folder), which is then re-encoded; a length of 0 takes the whole video from
// 0 whatever the start. Each such export replaces the clip.
TEST_F(ExportTest, TrimAndFilterRouteReencodesTheClipOfTheRange)
{
    const QString source = bandedClip(QStringLiteral("long.mp4"), 20, true);
    openWithFilter(source, 2);
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_TRUE(clipFile().startsWith(appData));
    EXPECT_FALSE(clipFile().startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')));

    struct Case { double start, length, wantSeconds, firstBandAt; };
    for (const Case c : {Case{5, 10, 10, 5}, Case{5, 0, 20, 0}, Case{0, 10, 10, 0}}) {
        SCOPED_TRACE(testing::Message() << "start=" << c.start << " length=" << c.length);
        vc().cutVideoWithStartTimeWithCutLenght(c.start, c.length);
        const QString path = out(QStringLiteral("tf-%1-%2.mp4").arg(c.start).arg(c.length));
        vc().saveVideoToPath(path);
        ASSERT_TRUE(waitForExportEnd(120000));
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
        closeAlerts();

        const auto clip = gputest::probeMovie(clipFile());
        ASSERT_TRUE(clip.opened);
        EXPECT_NEAR(durationSeconds(clip, 0.1), c.wantSeconds, 0.15);
        const auto probe = gputest::probeMovie(path);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.majorBrand, QByteArray("qt  "));
        EXPECT_EQ(probe.width, 1280);
        EXPECT_EQ(probe.height, 720);
        EXPECT_NEAR(durationSeconds(probe, 0.1), c.wantSeconds, 0.15);
        ASSERT_FALSE(clip.audioPackets.empty());
        EXPECT_EQ(probe.audioPackets, clip.audioPackets);
        const QColor first = firstPicture(path).pixelColor(640, 360);
        EXPECT_TRUE(near(first, inverted(bandColour(c.firstBandAt)), 16)) << first.name().toStdString();
    }
}
