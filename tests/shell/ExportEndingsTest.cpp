// How an export ends: the progress tick and the watchdog in both orders, the time-outs, the
// refusals and failures, and the overlay. Ticks are driven directly where their order or their
// number is the point; the event loop is then held still while the export runs.
#include "EventLoopWatch.h"
#include "ExportFixture.h"

#include "engine/FilterCatalogue.h"
#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/gpu/PreviewView.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Player.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/Images.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Timer.h"
#include "shell/FilterListView.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

QString percentText(ViewController& vc)
{
    return vc.alterView()->findChild<QPushButton*>(QStringLiteral("outProgress"))->text();
}

void runPostedSteps()
{
    QCoreApplication::sendPostedEvents();
}

void saveScreenshot(QWidget* window, const QString& name)
{
    if (const QByteArray dir = qgetenv("VELMORA_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Counts the paint events that reach the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// The filter route ended first by the progress tick, then by the watchdog: the file is finished
// after the first tick to see the progress at 1, on the encoder's thread; a watchdog tick while it
// is being finished does nothing yet; the labels follow the order; one success message each.
TEST_F(ExportTest, ProgressTickAndWatchdogMeetTheEndInEitherOrder)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 2, true), 2);
    fixtures::LogCapture log;

    // The progress tick first.
    vc().saveVideoToPath(out(QStringLiteral("first.mp4")));
    runPostedSteps();   // the overlay shows; the progress timer is made
    EXPECT_FALSE(vc().alterView()->isHidden());
    ASSERT_TRUE(waitForSourceProgress(1.0f));
    vc().updataProgress();
    EXPECT_EQ(percentText(vc()), QStringLiteral("100%"));
    EXPECT_EQ(log.count(QStringLiteral("movieFile.progress = 1.000000")), 1);
    EXPECT_TRUE(vc().movieWriter()->isFinished());   // ended inside the tick's detach
    EXPECT_TRUE(vc().alterView()->isHidden());
    EXPECT_TRUE(vc().isOutput());
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("00%"));
    ASSERT_TRUE(waitForMovieEnd());
    runPostedSteps();   // the writer's queued step
    EXPECT_TRUE(vc().movieWriter()->isCompleted());
    EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("100%"));
    EXPECT_TRUE(vc().isExporting());   // until the watchdog's next tick
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 0);
    vc().updaTimeOutput();
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("00%"));
    EXPECT_FALSE(vc().isExporting());
    EXPECT_TRUE(vc().outputTimer()->isPaused());
    closeAlerts();
    EXPECT_FALSE(gputest::probeMovie(out(QStringLiteral("first.mp4"))).videoTimes.empty());

    // The watchdog first, on the next export: its ticks start again from 0.
    vc().playeOrPauseVideoAction(nullptr);   // isOutput: the preview chain is rebuilt
    EXPECT_FALSE(vc().isOutput());
    vc().saveVideoToPath(out(QStringLiteral("second.mp4")));
    runPostedSteps();
    EXPECT_FALSE(vc().alterView()->isHidden());
    EXPECT_EQ(percentText(vc()), QStringLiteral("0%"));   // not the last export's 100 %
    ASSERT_TRUE(waitForSourceProgress(1.0f));
    vc().updaTimeOutput();
    EXPECT_TRUE(vc().movieWriter()->isFinished());
    EXPECT_TRUE(vc().alterView()->isHidden());
    // The movie is still being finished (unless the encoder was quicker than this check): that
    // tick tells nothing yet, the next one does.
    const bool toldAtOnce = alertCount(QStringLiteral("导出成功")) == 1;
    EXPECT_TRUE(toldAtOnce || (vc().isExporting() && !vc().movieWriter()->isMovieEnded()));
    ASSERT_TRUE(waitForMovieEnd());
    runPostedSteps();
    if (!toldAtOnce) {
        EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("100%"));
        vc().updaTimeOutput();
    }
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    if (!toldAtOnce)
        EXPECT_EQ(vc().progressLabel()->text(), QStringLiteral("00%"));
    EXPECT_FALSE(vc().isExporting());
    QTest::qWait(700);   // the progress timer was stopped by the watchdog: nothing more happens
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_TRUE(vc().isOutput());
    const auto second = gputest::probeMovie(out(QStringLiteral("second.mp4")));
    const auto read = gputest::probeMovie(vc().currentURL().toLocalFile());
    EXPECT_EQ(second.videoTimes.size(), read.videoTimes.size());
    EXPECT_EQ(second.audioPackets, read.audioPackets);
}

// After each route the preview leaves the export's pictures for the player's own, where the player
// stands: the time, the bar and the picture agree, and play goes on from there. Each export's
// overlay starts at 0 %, even right after one that reached 100 %.
TEST_F(ExportTest, AfterEveryRouteTheTimeTheBarAndThePictureAgree)
{
    openAndWaitForTick(bandedClip(QStringLiteral("a.mp4"), 20, true));
    // A replay from the end keeps the end as the position of the last rebuild; play after an
    // export still goes on from the position shown.
    vc().player()->seekToTime(platform::media::MediaTime::makeWithSeconds(19.5, 600));
    ASSERT_TRUE(waitForEnd());
    vc().playeOrPauseVideoAction(nullptr);
    ASSERT_EQ(vc().pausedTime().seconds(), vc().durationTime());
    const struct {
        const char* route;
        int filter;
        double start, length;
    } cases[] = {
        {"trim", 0, 12, 3},
        {"filter", 2, 0, 0},
        {"trim-and-filter", 2, 15, 3},
    };
    const double at = 7.0;   // in the second band, which no route's last picture shows
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        if (vc().pixellateFilter() != FilterCatalogue::stageOf(vc().filterArray()[size_t(c.filter)]))
            vc().changeFilterWithButtonTag(c.filter);
        vc().player()->pause();
        vc().player()->seekToTime(platform::media::MediaTime::makeWithSeconds(at, 600));
        const QColor band = c.filter ? inverted(bandColour(at)) : bandColour(at);
        ASSERT_TRUE(waitForPreviewColour(band, 14)) << previewCentre().name().toStdString();
        vc().cutVideoWithStartTimeWithCutLenght(c.start, c.length);
        vc().saveVideoToPath(out(QStringLiteral("%1.mp4").arg(QLatin1String(c.route))));
        runPostedSteps();
        EXPECT_EQ(percentText(vc()), QStringLiteral("0%"));
        saveScreenshot(window(), QStringLiteral("overlay-at-start-%1.png").arg(QLatin1String(c.route)));
        ASSERT_TRUE(waitForExportEnd());
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
        closeAlerts();

        // The tick has shown the position since; the picture is the one there.
        fixtures::LogCapture log;
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 10000));
        const double position = vc().player()->currentTime().seconds();
        EXPECT_NEAR(position, at, 0.05);
        EXPECT_EQ(vc().progressIndicator()->doubleValue(), position);
        EXPECT_EQ(vc().currentTime()->text(), vc().convertToTime(position));
        EXPECT_TRUE(waitForPreviewColour(band, 14)) << previewCentre().name().toStdString();
        saveScreenshot(window(), QStringLiteral("time-after-%1.png").arg(QLatin1String(c.route)));

        // Play goes on from the position shown.
        vc().play(nullptr);
        EXPECT_FALSE(vc().isOutput());
        EXPECT_EQ(vc().player()->rate(), 1.0f);
        EXPECT_NEAR(vc().player()->currentTime().seconds(), at, 0.15);
    }
}

// An export whose progress stays at 0 times out on the 61st tick, not the 60th, and leaves nothing
// at its path; the export's source is not cancelled.
TEST_F(ExportTest, NoProgressTimesOutOnThe61stTickAndLeavesNothing)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 2, false), 2);
    const QString path = out(QStringLiteral("never.mp4"));
    vc().saveVideoToPath(path);
    runPostedSteps();
    vc().setExportProgressReading([] { return 0.0f; });
    vc().updataProgress();
    for (int tick = 1; tick <= 60; ++tick)
        vc().updaTimeOutput();
    EXPECT_TRUE(vc().isExporting());
    EXPECT_EQ(alertCount(QStringLiteral("导出超时,视频过长或格式不支持")), 0);
    vc().updaTimeOutput();
    vc().setExportProgressReading(nullptr);
    EXPECT_EQ(alertCount(QStringLiteral("导出超时,视频过长或格式不支持")), 1);
    EXPECT_EQ(alertCount(QStringLiteral("提示")), 1);
    EXPECT_FALSE(vc().isExporting());
    EXPECT_TRUE(vc().alterView()->isHidden());
    EXPECT_TRUE(vc().isOutput());
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    EXPECT_TRUE(vc().movieWriter()->isFinished());
    EXPECT_FALSE(vc().movieWriter()->isCompleted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().movieFile()->progress() == 1.0f; }, 20000));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(partFiles(m_dir.path()), QStringList());
}

// A source that stalls part-way (below 60 %) runs on until the 181st tick, then times out; the
// unfinished file is not left at the path, and the source, not cancelled, reads on into the
// preview only.
TEST_F(ExportTest, StalledSourceTimesOutOnThe181stTickAndLeavesNothing)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 6, false), 2);
    const QString path = out(QStringLiteral("stalled.mp4"));
    vc().saveVideoToPath(path);
    runPostedSteps();
    ASSERT_TRUE(waitForSourceProgress(0.15f));
    // Hold the processing queue: the source can hand on no more frames.
    std::atomic<bool> release{false};
    vc().processingQueue().runAsync([&release] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const float stalledAt = vc().movieFile()->progress();
    ASSERT_GT(stalledAt, 0.0f);
    ASSERT_LT(stalledAt, 0.5f);
    for (int tick = 1; tick <= 180; ++tick)
        vc().updaTimeOutput();
    EXPECT_TRUE(vc().isExporting());
    release = true;
    vc().updaTimeOutput();
    EXPECT_EQ(alertCount(QStringLiteral("导出超时,视频过长或格式不支持")), 1);
    EXPECT_FALSE(vc().isExporting());
    EXPECT_TRUE(vc().movieWriter()->isFinished());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().movieFile()->progress() == 1.0f; }, 20000));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(partFiles(m_dir.path()), QStringList());
}

// The second time-out rule reads the running export's progress in double precision: 0.6 in single
// precision is not below 0.6; 0.59 is.
TEST_F(ExportTest, WatchdogReadsTheRunningExportsProgress)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 2, false), 2);
    for (const float progress : {0.6f, 0.59f}) {
        SCOPED_TRACE(progress);
        vc().saveVideoToPath(out(QStringLiteral("p%1.mp4").arg(double(progress))));
        runPostedSteps();
        vc().setExportProgressReading([progress] { return progress; });
        for (int tick = 1; tick <= 181; ++tick)
            vc().updaTimeOutput();
        EXPECT_EQ(vc().isExporting(), progress >= 0.6f);
        vc().setExportProgressReading(nullptr);
        ASSERT_TRUE(waitForExportEnd());
        closeAlerts();
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().movieFile()->progress() == 1.0f; }, 20000));
    // A trim-and-filter export is watched as a whole, never through the last export's source (which
    // has read everything): the trim stage is the first half, the re-encode the second.
    // Told by address of the file read: a new source may take the freed address of the old one.
    const QUrl previousSource = vc().movieFile()->url();
    vc().setDurationTime(60);
    vc().cutVideoWithStartTimeWithCutLenght(0.5, 1);
    vc().saveVideoToPath(out(QStringLiteral("whole.mp4")));
    float trimStageMost = 0, reencodeLeast = 1;
    while (vc().isExporting()) {
        const float p = vc().exportProgress();
        if (vc().movieFile()->url() == previousSource)
            trimStageMost = std::max(trimStageMost, p);
        else
            reencodeLeast = std::min(reencodeLeast, p);
        QTest::qWait(5);
    }
    EXPECT_LE(trimStageMost, 0.5f);
    EXPECT_GE(reencodeLeast, 0.5f);
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_EQ(vc().exportProgress(), 1.0f);
}

// A grainy picture makes x264 hold many frames (its lookahead) and write them out only at the end,
// for seconds: the movie is finished off the window's thread, so the window keeps turning its event
// loop through the whole export and its end, and the success comes once, for the complete file.
// Closing the window while such a movie is being finished leaves nothing of it.
TEST_F(ExportTest, FinishingAGrainyMovieLeavesTheWindowAnswering)
{
    openWithFilter(noisyClip(QStringLiteral("grainy.mp4"), 30), 2);
    const QString destination = out(QStringLiteral("grainy-out.mp4"));
    fixtures::EventLoopWatch watch;
    vc().saveVideoToPath(destination);
    watch.start();
    ASSERT_TRUE(waitForExportEnd());
    watch.stop();
    EXPECT_LE(watch.longestMs(), fixtures::eventLoopTurnBoundMs())
        << "the window stood still for " << watch.longestMs() << " ms";
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_TRUE(vc().alterView()->isHidden());
    EXPECT_EQ(gputest::probeMovie(destination).videoTimes.size(), 30u);
    EXPECT_EQ(partFiles(m_dir.path()), QStringList());
    QTest::qWait(1200);   // a later watchdog tick tells nothing more
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    closeAlerts();

    // Again, and the export cancelled (as closing the window does) while its movie is finished.
    vc().playeOrPauseVideoAction(nullptr);
    const QString cancelled = out(QStringLiteral("grainy-cancelled.mp4"));
    vc().saveVideoToPath(cancelled);
    runPostedSteps();
    ASSERT_TRUE(waitForSourceProgress(1.0f));
    vc().updataProgress();   // the writer is detached and its movie begins to be finished
    EXPECT_TRUE(vc().isExporting());
    vc().cancelRunningExport();
    EXPECT_FALSE(vc().isExporting());
    ASSERT_TRUE(waitForMovieEnd());
    runPostedSteps();
    EXPECT_FALSE(vc().movieWriter()->isCompleted());
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_EQ(partFiles(m_dir.path()), QStringList());
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 0);
}

// What would corrupt a running export or lose a file is refused with a clear message.
TEST_F(ExportTest, RefusalsAndFailuresAreToldAtOnce)
{
    const QString source = bandedClip(QStringLiteral("a.mp4"), 3, true);
    const QByteArray sourceBytes = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    openAndWaitForTick(source);
    vc().setDurationTime(60);

    // The video being read is never the output.
    const QString sameFile = QStringLiteral("不能导出到正在读取的视频,请选择其他文件路径");
    vc().cutVideoWithStartTimeWithCutLenght(0, 1);
    vc().saveVideoToPath(QDir(m_dir.path()).filePath(QStringLiteral("./a.mp4")));
    vc().changeFilterWithButtonTag(2);
    vc().cutVideoWithStartTimeWithCutLenght(0, 0);
    vc().saveVideoToPath(source);
    vc().cutVideoWithStartTimeWithCutLenght(0, 1);
    vc().saveVideoToPath(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("Documents/Velmora.mp4")));
    EXPECT_EQ(alertCount(sameFile), 3);
    EXPECT_FALSE(vc().isExporting());
    QFile read(source);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), sourceBytes);
    closeAlerts();

    // While an export runs: no second save, no filter choice, no rebuilt preview, no play and no
    // other video (either would be heard under the overlay).
    const QString other = bandedClip(QStringLiteral("b.mp4"), 1, true);
    vc().saveVideoToPath(out(QStringLiteral("running.mp4")));
    ASSERT_TRUE(vc().isExporting());
    const auto chosen = vc().pixellateFilter();
    const auto* player = vc().player();
    vc().changeFilterWithButtonTag(4);
    vc().outputVideo(nullptr);
    vc().saveVideoToPath(out(QStringLiteral("other.mp4")));
    vc().setIsOutput(false);   // as in the first export, when no earlier one has set it
    vc().playeOrPauseVideoAction(nullptr);
    vc().setIsOutput(true);
    vc().playeOrPauseVideoAction(nullptr);
    vc().lsViewGetFileURL(QUrl::fromLocalFile(other));
    EXPECT_EQ(alertCount(QStringLiteral("正在导出视频,请等待导出结束")), 6);
    EXPECT_EQ(vc().pixellateFilter(), chosen);
    for (auto* b : vc().filterListView()->findChildren<QPushButton*>())   // the list marks the one in effect
        EXPECT_EQ(b->isChecked(), b->property("tag").toInt() == 102) << b->property("tag").toInt();
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(source));
    ASSERT_EQ(vc().player(), player);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(window()->findChild<QFileDialog*>(), nullptr);
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("other.mp4"))));
    closeAlerts();

    // A range the session cannot cut fails at once: told, overlay hidden, watchdog stopped.
    vc().changeFilterWithButtonTag(0);
    vc().setDurationTime(1000);
    vc().cutVideoWithStartTimeWithCutLenght(100, 5);
    vc().saveVideoToPath(out(QStringLiteral("failed.mp4")));
    ASSERT_TRUE(waitForExportEnd(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->findChildren<QMessageBox*>().isEmpty(); }, 5000));
    EXPECT_EQ(window()->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(window()->findChild<QMessageBox*>()->text() == QStringLiteral("提示"));
    EXPECT_TRUE(window()->findChild<QMessageBox*>()->informativeText().startsWith(QStringLiteral("导出失败")));
    EXPECT_TRUE(vc().alterView()->isHidden());
    EXPECT_TRUE(vc().outputTimer()->isPaused());
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("failed.mp4"))));
    closeAlerts();

    // A re-encode without a filter (a negative length) has nothing to go through.
    vc().cutVideoWithStartTimeWithCutLenght(0, -1);
    vc().saveVideoToPath(out(QStringLiteral("nofilter.mp4")));
    EXPECT_EQ(alertCount(QStringLiteral("没有选择滤镜,无法导出视频")), 1);
    EXPECT_FALSE(vc().isExporting());
}

TEST_F(ExportTest, ExportWithNoVideoOpenIsRefused)
{
    vc().setDurationTime(60);
    vc().cutVideoWithStartTimeWithCutLenght(0, 5);
    vc().outputVideo(nullptr);
    EXPECT_EQ(window()->findChild<QFileDialog*>(), nullptr);
    vc().saveVideoToPath(out(QStringLiteral("nothing.mp4")));
    EXPECT_EQ(alertCount(QStringLiteral("您还没有打开视频!")), 2);
    EXPECT_FALSE(vc().isExporting());
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("nothing.mp4"))));
}

// The overlay: built once, hidden, covering the main view below its top 45 points, with the
// percentage and the caption centred, also after a resize.
TEST_F(ExportTest, OverlayCoversTheViewBelowItsTop45Points)
{
    QWidget* main = vc().view();
    EXPECT_EQ(main->findChild<QWidget*>(QStringLiteral("alterView")), nullptr);
    QWidget* overlay = vc().alterView();
    EXPECT_EQ(vc().alterView(), overlay);
    EXPECT_EQ(vc().alterView(), overlay);
    EXPECT_EQ(main->findChildren<QWidget*>(QStringLiteral("alterView")).size(), 1);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(main->children().last(), overlay);   // above everything the view held

    overlay->setHidden(false);
    auto* percent = overlay->findChild<QPushButton*>(QStringLiteral("outProgress"));
    auto* caption = overlay->findChild<QPushButton*>(QStringLiteral("alterCaption"));
    ASSERT_TRUE(percent && caption);
    EXPECT_EQ(percent->text(), QStringLiteral("00%"));
    EXPECT_EQ(percent->font().pixelSize(), 30);
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_EQ(caption->text(), QStringLiteral("正在导出视频"));
    EXPECT_FALSE(caption->isEnabled());

    for (const QSize size : {QSize(800, 600), QSize(1000, 700), QSize(640, 480)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window()->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->width() == main->width() && overlay->height() == main->height() - 45; }, 10000));
        EXPECT_EQ(overlay->geometry(), QRect(0, 45, main->width(), main->height() - 45));
        const QPoint centre = overlay->rect().center();
        const QRect p = percent->geometry().translated(percent->parentWidget()->mapTo(overlay, QPoint(0, 0)));
        const QRect c = caption->geometry().translated(caption->parentWidget()->mapTo(overlay, QPoint(0, 0)));
        EXPECT_EQ(p.size(), QSize(120, 40));
        EXPECT_LE(std::abs(p.center().x() - centre.x()), 1);
        EXPECT_LE(std::abs(p.center().y() - centre.y()), 1);
        EXPECT_EQ(c.size(), QSize(120, 20));
        EXPECT_LE(std::abs(c.center().x() - centre.x()), 1);
        EXPECT_EQ(c.y() + c.height(), p.y() - 10);
    }

    // A message while the overlay shows (a refusal: "wait for the export") hangs from the
    // window's top edge and leaves the caption and the percentage in sight.
    QMessageBox* sheet = platform::ui::showAlertSheet(main, QStringLiteral("正在导出视频,请等待导出结束"), QStringLiteral("提示"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QRect inWindow(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QRect sheetRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size());
    EXPECT_EQ(sheetRect.top(), inWindow.top());
    EXPECT_LE(std::abs(sheetRect.center().x() - inWindow.center().x()), 1);
    EXPECT_FALSE(sheetRect.intersects(QRect(percent->mapToGlobal(QPoint(0, 0)), percent->size())));
    EXPECT_FALSE(sheetRect.intersects(QRect(caption->mapToGlobal(QPoint(0, 0)), caption->size())));
    closeAlerts();
}

// The filter stages outlive the exports through them (the catalogue keeps them): once each export
// has ended, a stage holds none of the pictures its busiest moment took (a writer's queue), only
// the frames the view may still show.
TEST_F(ExportTest, ExportsThroughSeveralFiltersLeaveTheStagesHoldingOnlyWhatIsShown)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 2, false), 1);
    for (int tag = 1; tag <= 3; ++tag) {
        SCOPED_TRACE(tag);
        vc().changeFilterWithButtonTag(tag);
        vc().saveVideoToPath(out(QStringLiteral("run-%1.mp4").arg(tag)));
        ASSERT_TRUE(waitForExportEnd());
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
        closeAlerts();
    }
    int held = 0;
    for (const FilterCatalogueEntry& entry : vc().filterArray())
        if (const auto stage = FilterCatalogue::stageOf(entry))
            held += stage->cpuBuffersHeld();
    EXPECT_LE(held, 2);   // the view's shown frame and the one handed to it next
}

// After filter exports the application gives back what they took: three in a row leave the
// resident memory within 50 MB of its level before them, and the idle window does no work beyond
// the playback tick, which draws nothing while nothing changes.
TEST_F(ExportTest, AfterFilterExportsMemoryGoesBackAndTheIdleWindowDrawsNothing)
{
    openWithFilter(bandedClip(QStringLiteral("a.mp4"), 3, true), 2);
    const double before = residentMegabytes();
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        vc().saveVideoToPath(out(QStringLiteral("run-%1.mp4").arg(run)));
        ASSERT_TRUE(waitForExportEnd());
        EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
        closeAlerts();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)   // their allocators keep freed memory
        EXPECT_LT(residentMegabytes() - before, 50.0);
#endif
    }

    fixtures::LogCapture log;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) >= 2; }, 10000));
    PaintCounter paints{vc().progressIndicator(), vc().currentTime(), vc().totalTime(), vc().gpuView()};
    log.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) >= 5; }, 10000));
    EXPECT_EQ(paints.count, 0);
    EXPECT_TRUE(vc().outputTimer()->isPaused());
    EXPECT_TRUE(vc().movieWriter()->isFinished());
}
