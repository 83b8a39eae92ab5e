// ViewController: the export watchdog. Once a second it looks at the running export's progress:
// done, it ends the export with "导出成功" once the file is complete; no progress after about a
// minute, or under 60 % after about three, it ends it with the time-out message. It never cancels
// the export's source; a timed-out export's writer is cancelled, so that nothing half-made is
// left at the path.
#include "shell/viewcontroller/ViewController.h"

#include "engine/ExportRules.h"
#include "engine/RunningExport.h"
#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FreedMemory.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/Images.h"
#include "platform/ui/Timer.h"

#include <QFileInfo>
#include <cerrno>
#include <cmath>

namespace {

// The ticks since the watchdog last ended; every ending sets it back to 0.
int exportWatchdogTicks = 0;

constexpr float justBelowOne = 0.99999994f;   // the largest float below 1

float belowOne(float progress)
{
    return std::min(progress, justBelowOne);
}

} // namespace

platform::ui::Timer* ViewController::outputTimer()
{
    if (!m_outputTimer)
        m_outputTimer = std::make_unique<platform::ui::Timer>(1.0, true, [this](platform::ui::Timer&) { updaTimeOutput(); });
    return m_outputTimer.get();
}

// The running export as a whole: on the trim route the session's progress, kept below 1 (its own
// completion ends that export); on the trim-and-filter route the trim stage as the first half and
// the re-encode as the second, exactly 1 only once the re-encode has read everything; otherwise,
// and between exports, the GPU export source's (0 when there is none).
float ViewController::exportProgress() const
{
    if (m_exportProgressReading)
        return m_exportProgressReading();
    const float gpu = m_movieFile ? m_movieFile->progress() : 0.0f;
    if (!m_runningExport)
        return gpu;
    const auto& session = m_runningExport->session;
    const float trim = session ? session->progress() : 0.0f;
    switch (m_runningExport->route) {
    case ExportRoute::Trim:
        return belowOne(trim);
    case ExportRoute::TrimAndFilter:
        if (!m_runningExport->reencoding)
            return 0.5f * belowOne(trim);
        return gpu == 1.0f ? 1.0f : belowOne(0.5f + 0.5f * gpu);
    case ExportRoute::Filter:
        break;
    }
    return m_runningExport->reencoding ? gpu : 0.0f;
}

void ViewController::updaTimeOutput()
{
    // A folder removed while the export writes into it would be found only when the finished file
    // is put in place, after the whole export: it ends the export now.
    if (m_runningExport && !m_runningExport->destination.isEmpty()) {
        const QString folder = QFileInfo(m_runningExport->destination).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            exportFailed({platform::media::ExportFailure::Side::Destination, AVERROR(ENOENT),
                          QStringLiteral("cannot write %1: %2").arg(m_runningExport->destination, qt_error_string(ENOENT))});
            return;
        }
    }
    switch (exportWatchdogTick(exportWatchdogTicks, [this] { return exportProgress(); })) {
    case WatchdogOutcome::None:
        break;
    case WatchdogOutcome::TimedOut:
        // A timed-out export is not finished: its part file goes, an earlier file stays. Its
        // source is not cancelled and reads on, its pictures no longer shown.
        abandonRunningExport(SourceOnAbandon::ReadOn);
        exportCleanUp();
        stopWatchdog();
        showPlayerPicture();
        platform::ui::showAlertSheet(m_view, tr("导出超时,视频过长或格式不支持"), tr("提示"));
        break;
    case WatchdogOutcome::Succeeded:
        // The file is finished after the clean-up's detach; success is told only for a complete one.
        exportCleanUp();
        if (const auto failure = reencodeFailure()) {
            exportFailed(*failure);
            break;
        }
        // The encoder still puts the movie in place on its own thread: a later tick tells it.
        if (reencodeStillEnding())
            break;
        platform::ui::showAlertSheet(m_view, tr("导出成功"));
        stopWatchdog();
        showPlayerPicture();
        progressLabel()->setText(QStringLiteral("00%"));
        break;
    }
}

// What every ending of an export does to the window and the GPU stage.
void ViewController::exportCleanUp()
{
    alterView()->setHidden(true);
    // The writer finishes its file inside this detach (its completion); a writer no longer among
    // the filter's targets is left alone.
    if (m_filter && m_movieWriter)
        m_filter->removeTarget(m_movieWriter.get());
    m_isOutput = true;
    platform::ui::setButtonImage(playButton(), QStringLiteral("Pause"));
    if (m_timer)
        m_timer->invalidate();
}

// Pauses the watchdog until the next export starts it, with its count back at 0; the export has
// then ended.
void ViewController::stopWatchdog()
{
    exportWatchdogTicks = 0;
    outputTimer()->setFireDate(platform::ui::FireDate::DistantFuture);
    m_runningExport.reset();
    // The export's encoder, decoder and frames are freed by now; the memory goes back to the
    // system instead of staying at the export's peak while the application idles.
    platform::media::returnFreedMemory();
}
