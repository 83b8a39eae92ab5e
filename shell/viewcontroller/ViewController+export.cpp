// ViewController: the save button, the three export routes, and the GPU re-encode with its 0.3 s
// progress tick.
//
// Threads: everything here runs on the main thread. The export session completes on its own
// thread; its completion only logs and hops back to the main thread (the re-encode of the
// trim-and-filter route touches the controller's objects), where a step runs only while the export
// that started it is still the running one. The GPU writer's completion runs on the thread that
// detaches it (the main thread for the ticks' detaches); the writer's encoder then finishes the
// movie on its own thread and queues the interface steps of its end.
#include "shell/viewcontroller/ViewController.h"

#include "engine/ExportRules.h"
#include "engine/RunningExport.h"
#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/Player.h"
#include "platform/media/SameFile.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/Images.h"
#include "platform/log/Log.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

using platform::media::Asset;
using platform::media::Composition;
using platform::media::ExportFailure;
using platform::media::ExportSession;
using platform::media::isSameFile;
using platform::media::PlayerItem;
using platform::media::TrackKind;
using platform::systemLog;
using platform::ui::showAlertSheet;

namespace {

// How often the preview shows the export's progress at most.
constexpr double exportPreviewPaintsPerSecond = 15;

// Seconds as the trim panel takes them: at most two decimals, none when whole.
QString secondsText(double seconds)
{
    return QString::number(std::round(seconds * 100) / 100, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// The title of the export's alerts.
QString alertTitle()
{
    return ViewController::tr("提示");
}

// The temporary clip of the trim-and-filter route: in the application's own data folder, never in
// the user's Documents, whose files are not ours to delete.
QString clipPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("Documents/Velmora.mp4"));
}

// The trim composition: the range of the video's first video track and first audio track, both
// placed at time zero. A type the source lacks is left out; a range the composition refuses is
// logged, and the export session then reports what it could not do.
Composition trimComposition(const Asset& asset, double start, double length)
{
    Composition composition;
    auto& videoTrack = composition.addMutableTrack(TrackKind::Video, 0);
    auto& audioTrack = composition.addMutableTrack(TrackKind::Audio, 0);
    const auto range = trimCompositionRange(asset.duration(), start, length);
    const auto at = platform::media::MediaTime::make(0, 1);
    const auto insertFirst = [&](platform::media::CompositionTrack& track, TrackKind kind) {
        const auto sourceTracks = asset.tracksWithKind(kind);
        if (sourceTracks.empty())
            return;
        QString error;
        if (!track.insertTimeRange(range, asset, sourceTracks.front(), at, &error))
            systemLog(platform::logExport(), QStringLiteral("Trim composition: %1").arg(error));
    };
    insertFirst(videoTrack, TrackKind::Video);
    insertFirst(audioTrack, TrackKind::Audio);
    return composition;
}

// The preview was stopped for the save sheet and no export follows: the next press of play brings
// it back, as after an export.
void previewWaitsForPlay(ViewController& vc)
{
    vc.setIsOutput(true);
    platform::ui::setButtonImage(vc.playButton(), QStringLiteral("Pause"));
}

// The preview stops feeding frames (its source is cancelled and unlinked) and the player pauses.
void stopPreview(ViewController& vc)
{
    if (auto* preview = vc.fileMovie()) {
        preview->cancelProcessing();
        preview->removeAllTargets();
    }
    vc.setIsPlaying(false);
    if (auto* player = vc.player()) {
        player->setRate(0.0f);
        player->pause();
    }
}

} // namespace

void ViewController::outputVideo(QObject*)
{
    if (exportHasNoEdit(m_pixellateFilter != nullptr, m_cutVideoLeght)) {
        systemLog(platform::logExport(), QStringLiteral("您还没有编辑视频哦"));
        showAlertSheet(m_view, tr("您还没有编辑视频!"), alertTitle());
        return;
    }
    if (refuseWhileExporting())
        return;
    if (m_currentURL.isEmpty()) {
        showAlertSheet(m_view, tr("您还没有打开视频!"), alertTitle());
        return;
    }
    // Told before the user chooses a path for an export that cannot be made.
    if (refuseUnplayableVideo() || refuseVideoStillOpening()
        || refuseTrimRangeOutsideVideo(chooseExportRoute(m_pixellateFilter != nullptr, m_cutVideoStartTime, m_cutVideoLeght)))
        return;

    stopPreview(*this);

    m_panel = std::make_unique<platform::ui::SavePanel>();
    m_panel->setNameFieldStringValue(QStringLiteral("Velmora"));
    m_panel->setMessage(tr("选择你要保存的文件路径"));
    m_panel->setAllowedFileTypes({QStringLiteral("mp4")});
    m_panel->setCanCreateDirectories(true);
    m_panel->setExtensionHidden(true);
    m_panel->setDirectoryURL(m_dialogFolders.saveDialogFolder());
    platform::ui::SavePanel* panel = m_panel.get();
    panel->beginSheetModalForWindow(m_view, [this, panel](int result) {
        systemLog(platform::logExport(), QString::asprintf("result = %ld", long(result)));
        if (result == platform::ui::SavePanel::OK) {
            m_dialogFolders.exportChosen(panel->URL().toLocalFile());
            saveVideoToPath(panel->URL().toLocalFile());
            return;
        }
        previewWaitsForPlay(*this);
    });
}

void ViewController::saveVideoToPath(const QString& path)
{
    const bool hasFilter = m_pixellateFilter != nullptr;
    const ExportRoute route = chooseExportRoute(hasFilter, m_cutVideoStartTime, m_cutVideoLeght);
    if (refuseWhileExporting() || refuseExportTo(path) || refuseUnplayableVideo() || refuseVideoStillOpening()
        || refuseTrimRangeOutsideVideo(route) || refuseRoute(route, hasFilter)) {
        // Refused after the sheet had stopped the preview: a press of play must bring it back.
        if (!isExporting())
            previewWaitsForPlay(*this);
        return;
    }
    // The chosen filter stage is shared with the preview: a preview still running would feed its
    // frames into the export's writer.
    if (m_fileMovie && !m_fileMovie->targets().empty())
        stopPreview(*this);

    platform::ui::setButtonImage(playButton(), QStringLiteral("Pause"));
    m_runningExport = std::make_shared<RunningExport>(route);
    m_runningExport->destination = path;
    const std::weak_ptr<RunningExport> running = m_runningExport;
    const QPointer<ViewController> self(this);
    // Runs step on the main thread later, while this export is still the running one.
    const auto whileRunning = [self, running](std::function<void(ViewController&)> step) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, running, step = std::move(step)] {
            const auto current = running.lock();
            if (self && current && self->m_runningExport == current)
                step(*self);
        }, Qt::QueuedConnection);
    };
    whileRunning([](ViewController& vc) {
        // Nothing of this export is done yet, whatever the last one reached.
        vc.alterView();   // the percentage lives in the overlay
        vc.m_outProgress->setText(progressPercentText(0.0f));
        vc.alterView()->setHidden(false);
    });
    outputTimer()->setFireDate(platform::ui::FireDate::DistantPast);

    if (route == ExportRoute::Filter) {
        outputFiletrVideoWithSavePath(m_currentURL, path);
        return;
    }

    const Asset asset(m_currentURL);
    auto session = std::make_shared<ExportSession>(trimComposition(asset, m_cutVideoStartTime, m_cutVideoLeght),
                                                   platform::media::presetName1280x720);
    m_runningExport->session = session;
    if (route == ExportRoute::Trim) {
        systemLog(platform::logExport(), QStringLiteral("homePath = %1").arg(QDir::homePath()));
        // An earlier file at the path stays until the session renames its finished file onto it.
        session->setOutputUrl(QUrl::fromLocalFile(path));
    } else {
        session->setOutputUrl(clipUrl());
    }
    session->setOutputFileType(ExportSession::FileType::Mpeg4);
    session->setShouldOptimizeForNetworkUse(true);

    // The completion keeps the session alive until it has run (the session's own thread).
    session->exportAsynchronously([session, route, path, whileRunning] {
        if (session->status() != ExportSession::Status::Completed) {
            const ExportFailure failure = session->failure();
            systemLog(platform::logExport(), QStringLiteral("Export session failed: %1").arg(failure.detail));
            whileRunning([failure](ViewController& vc) { vc.exportFailed(failure); });
            return;
        }
        systemLog(platform::logExport(), QStringLiteral("exporting completed"));
        if (route == ExportRoute::Trim) {
            whileRunning([](ViewController& vc) {
                showAlertSheet(vc.m_view, tr("导出成功"));
                vc.alterView()->setHidden(true);
                vc.m_isOutput = true;
                platform::ui::setButtonImage(vc.playButton(), QStringLiteral("Pause"));
                // The session's success is this export's one ending message.
                vc.stopWatchdog();
                vc.showPlayerPicture();
            });
            return;
        }
        // The clip's address again, without clipUrl's deletion of the clip just made.
        whileRunning([path](ViewController& vc) {
            vc.outputFiletrVideoWithSavePath(QUrl::fromLocalFile(clipPath()), path);
        });
    });
}

double ViewController::_videoSecondes(const Asset& asset) const
{
    return singlePrecisionSeconds(asset.duration());
}

QUrl ViewController::clipUrl()
{
    const QString path = clipPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QUrl::fromLocalFile(path);
}

QString ViewController::getVideonName() const
{
    return QStringLiteral("Velmora_%1.mp4").arg(QDateTime::currentDateTime().toString(QStringLiteral("mmsszzz")));
}

void ViewController::outputFiletrVideoWithSavePath(const QUrl& inputUrl, const QString& savePath)
{
    if (!m_pixellateFilter) {
        // Without a filter the source would reach no writer and the export could never end.
        if (m_runningExport) {
            exportCleanUp();
            stopWatchdog();
            showPlayerPicture();
        }
        showAlertSheet(m_view, tr("没有选择滤镜,无法导出视频"), alertTitle());
        return;
    }

    m_movieFile = std::make_unique<platform::gpu::FileMovieSource>(*m_processingQueue, inputUrl);
    if (m_runningExport)
        m_runningExport->reencoding = true;
    m_filter = m_pixellateFilter;
    m_movieFile->addTarget(m_filter.get());
    m_filter->addTarget(gpuView());
    // The preview shows the export's progress: a few pictures a second tell it, and every paint
    // left out leaves the processors to the export.
    gpuView()->setPaintsPerSecondLimit(exportPreviewPaintsPerSecond);
    m_movieFile->setRunBenchmark(true);
    m_movieFile->setPlayAtActualSpeed(false);
    // The writer works on a part file beside the path: an earlier file there stays until the new
    // one is finished whole and renamed onto it.
    m_movieWriter = std::make_shared<platform::gpu::MovieWriter>(*m_processingQueue, savePath,
                                                                   platform::media::presetFrameSize1280x720);
    if (m_movieWriter->isFinished()) {
        // The file could not be created: nothing would ever be written.
        if (m_runningExport)
            exportFailed(m_movieWriter->failure());
        return;
    }
    const std::weak_ptr<platform::gpu::MovieWriter> thisWriter = m_movieWriter;
    // A failure of the reading or the writing ends this re-encode at once, on the main thread.
    const QPointer<ViewController> self(this);
    const auto failed = [self, thisWriter](const ExportFailure& failure) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, thisWriter, failure] {
            const auto writer = thisWriter.lock();
            if (self && writer && self->m_movieWriter == writer && self->isExporting() && !writer->isCompleted())
                self->exportFailed(failure);
        }, Qt::QueuedConnection);
    };
    m_movieFile->setFailureBlock(failed);
    m_movieWriter->setFailureBlock(failed);
    m_filter->addTarget(m_movieWriter.get());
    m_movieWriter->setShouldPassthroughAudio(true);
    m_movieFile->setAudioEncodingTarget(m_movieWriter);
    m_movieFile->enableSynchronizedEncodingUsingMovieWriter(m_movieWriter);
    m_movieFile->startProcessing();
    m_movieWriter->startRecording();

    QMetaObject::invokeMethod(this, [this, thisWriter] {
        // A re-encode that has already ended (or been replaced) gets no progress tick.
        const auto writer = thisWriter.lock();
        if (!writer || m_movieWriter != writer || writer->isFinished())
            return;
        // 0.3 in single precision widened to double, so the interval is exactly that value
        // (0.30000001192... s).
        m_timer = std::make_unique<platform::ui::Timer>(double(0.3f), true,
                                                        [this](platform::ui::Timer&) { updataProgress(); });
    }, Qt::QueuedConnection);

    // The encoder puts the movie in place on its own thread (x264's last frames can take seconds);
    // its end comes back here. The watchdog's next tick then tells the outcome.
    m_movieWriter->setMovieEndedBlock([self, thisWriter] {
        const auto ended = thisWriter.lock();
        if (!self || !ended || self->m_movieWriter != ended)
            return;
        if (self->m_timer)
            self->m_timer->invalidate();
        // A movie that was not put in place (a full disk, a cancel) is no hundred per cent.
        self->progressLabel()->setText(ended->isCompleted() ? QStringLiteral("100%") : QStringLiteral("00%"));
        self->alterView()->setHidden(true);
    });
    // Runs once, inside the first detach of the writer (or at the filter's end of processing).
    platform::gpu::MovieWriter* writer = m_movieWriter.get();
    platform::gpu::FilterStage* filter = m_filter.get();
    m_movieWriter->setCompletionBlock([writer, filter] {
        filter->removeTarget(writer);
        writer->finishRecording();
    });
}

void ViewController::updataProgress()
{
    const auto progress = [this] { return m_movieFile ? m_movieFile->progress() : 0.0f; };
    systemLog(platform::logExport(), QString::asprintf("movieFile.progress = %f", double(progress())));
    alterView();   // the percentage lives in the overlay
    m_outProgress->setText(progressPercentText(progress()));
    if (progress() != 1.0f)
        return;
    alterView()->setHidden(true);
    if (m_filter && m_movieWriter)
        m_filter->removeTarget(m_movieWriter.get());
    m_isOutput = true;
    platform::ui::setButtonImage(playButton(), QStringLiteral("Pause"));
    progressLabel()->setText(QStringLiteral("00%"));
    if (m_timer)
        m_timer->invalidate();
    // The overlay is gone: the preview leaves the export's last picture for the player's.
    showPlayerPicture();
    // The file is finished after the detach: one that could not be is this export's failure.
    if (const auto failure = reencodeFailure())
        exportFailed(*failure);
}

// ---- refusals and failures ----

bool ViewController::refuseWhileExporting()
{
    if (!isExporting())
        return false;
    systemLog(platform::logExport(), QStringLiteral("An export is running: the command waits until it ends"));
    showAlertSheet(m_view, tr("正在导出视频,请等待导出结束"), alertTitle());
    return true;
}

bool ViewController::refuseExportTo(const QString& path)
{
    // The log keeps the source text; the alert shows it in the user's language.
    const char* reason = nullptr;
    if (m_currentURL.isEmpty())
        reason = QT_TR_NOOP("您还没有打开视频!");
    else if (path.isEmpty())
        reason = QT_TR_NOOP("请选择导出视频的文件路径");
    else if (isSameFile(path, m_currentURL.toLocalFile()) || isSameFile(path, clipPath()))
        reason = QT_TR_NOOP("不能导出到正在读取的视频,请选择其他文件路径");
    if (!reason)
        return false;
    systemLog(platform::logExport(), QStringLiteral("Export to \"%1\" refused: %2").arg(path, QString::fromUtf8(reason)));
    showAlertSheet(m_view, tr(reason), alertTitle());
    return true;
}

// A video that could not be played has no length and no picture to export: told as its opening
// told it, whatever the edits (its trim range is not a number).
bool ViewController::refuseUnplayableVideo()
{
    const PlayerItem* item = m_player ? m_player->currentItem().get() : nullptr;
    if (!item || item->status() != PlayerItem::Status::Failed || item->url() != m_currentURL)
        return false;
    systemLog(platform::logExport(), QStringLiteral("Export refused: %1 cannot be played: %2")
                                         .arg(m_currentURL.toString(), item->errorText()));
    showAlertSheet(m_view, tr("无法播放该视频") + QLatin1Char('\n') + playFailureReason(*item), alertTitle());
    return true;
}

// A video still opening for the first time (a slow share, a web address that has not answered
// yet) has no known length, so no range can be checked against it, and the export would wait for
// it on this thread. A preview rebuilt on a video already opened knows its length.
bool ViewController::refuseVideoStillOpening()
{
    const PlayerItem* item = m_player ? m_player->currentItem().get() : nullptr;
    if (!item || item->status() != PlayerItem::Status::Unknown || item->url() != m_currentURL
        || std::isfinite(m_durationTime))
        return false;
    systemLog(platform::logExport(), QStringLiteral("Export refused: %1 is still opening").arg(m_currentURL.toString()));
    showAlertSheet(m_view, tr("视频还没有打开,请等它开始播放后再导出"), alertTitle());
    return true;
}

// The trim range outlives the video it was chosen on: on a shorter video it may begin at or after
// its end (or before its beginning), where the range holds nothing to export.
bool ViewController::refuseTrimRangeOutsideVideo(ExportRoute route)
{
    const double start = m_cutVideoStartTime;
    const double length = m_cutVideoLeght;
    const double duration = m_durationTime;
    if (route == ExportRoute::Filter || length == 0.0 || !std::isfinite(duration) || !(duration > 0))
        return false;
    if (start >= 0 && start < duration)
        return false;
    systemLog(platform::logExport(), QStringLiteral("Export refused: the trim range %1 s + %2 s lies outside %3 (%4 s)")
                                         .arg(start).arg(length).arg(m_currentURL.toString()).arg(duration));
    showAlertSheet(m_view,
                   tr("剪辑范围(从第 %1 秒起,长 %2 秒)不在这个视频里:这个视频只有 %3 秒。请重新选择剪辑范围")
                       .arg(secondsText(start), secondsText(length), secondsText(duration)),
                   alertTitle());
    return true;
}

bool ViewController::refuseRoute(ExportRoute route, bool hasFilter)
{
    if (route == ExportRoute::Trim)
        return false;
    if (!hasFilter) {
        // Only a negative or undefined length leads here: there is nothing to re-encode through.
        showAlertSheet(m_view, tr("没有选择滤镜,无法导出视频"), alertTitle());
        return true;
    }
    // The trim-and-filter route writes its temporary clip over that file before it reads anything:
    // a video opened from there would be deleted by its own export.
    if (route == ExportRoute::TrimAndFilter && m_currentURL.isLocalFile()
        && isSameFile(m_currentURL.toLocalFile(), clipPath())) {
        systemLog(platform::logExport(), QStringLiteral("Export refused: %1 is the temporary clip").arg(clipPath()));
        showAlertSheet(m_view, tr("导出失败\n%1").arg(tr("这个视频是导出用的临时文件,请先把它复制到其他位置")), alertTitle());
        return true;
    }
    // A file of sound alone has no picture to put the filter on: told before anything runs, in
    // the terms of the file the user chose (the trim-and-filter route would only find out in its
    // temporary clip). Web addresses are left to the route, not read on this thread.
    if (!m_currentURL.isLocalFile())
        return false;
    const Asset source(m_currentURL);
    if (!source.tracksWithKind(TrackKind::Video).empty() || source.tracksWithKind(TrackKind::Audio).empty())
        return false;
    systemLog(platform::logExport(), QStringLiteral("Export refused: %1 holds sound only").arg(m_currentURL.toLocalFile()));
    showAlertSheet(m_view, tr("导出失败\n%1").arg(tr("这个文件只有声音,没有可以加滤镜的画面")), alertTitle());
    return true;
}

// Why the running export's re-encode left no complete file, once its movie has ended; nothing
// when the file is complete, still being finished, or the running export has no re-encode.
std::optional<ExportFailure> ViewController::reencodeFailure()
{
    if (!m_runningExport || !m_runningExport->reencoding || !m_movieWriter)
        return std::nullopt;
    m_movieWriter->finishRecording();   // a finish queued from another thread is begun now
    if (m_movieWriter->isCompleted() || !m_movieWriter->isMovieEnded())
        return std::nullopt;
    return m_movieWriter->failure();
}

// True while the running export's re-encode still puts its movie in place on the encoder's thread.
bool ViewController::reencodeStillEnding()
{
    if (!m_runningExport || !m_runningExport->reencoding || !m_movieWriter)
        return false;
    m_movieWriter->finishRecording();
    return !m_movieWriter->isMovieEnded();
}

// Stops whatever of the running export still works and removes its part files: an export that
// does not finish leaves nothing of its own, and a file that was at its path stays as it was.
void ViewController::abandonRunningExport(SourceOnAbandon source)
{
    if (!m_runningExport)
        return;
    if (const auto& session = m_runningExport->session) {
        session->cancelExport();
        session->waitUntilFinished();
    }
    if (!m_runningExport->reencoding)
        return;
    if (m_movieWriter)
        m_movieWriter->cancelRecording();
    if (m_movieFile && source == SourceOnAbandon::Stop)
        m_movieFile->cancelProcessing();
}

// A failed export is told at once and ends like any other: the overlay goes, the watchdog stops.
void ViewController::exportFailed(const ExportFailure& failure)
{
    // The detail is for the log; the user reads what it means for them.
    systemLog(platform::logExport(), QStringLiteral("Export failed: %1").arg(failure.detail));
    const QString text = failure.isEmpty() ? tr("导出失败") : tr("导出失败\n%1").arg(exportFailureReason(failure));
    abandonRunningExport(SourceOnAbandon::Stop);
    exportCleanUp();
    stopWatchdog();
    showPlayerPicture();
    showAlertSheet(m_view, text, alertTitle());
}

void ViewController::cancelRunningExport()
{
    if (!m_runningExport)
        return;
    systemLog(platform::logExport(), QStringLiteral("The running export is cancelled"));
    abandonRunningExport(SourceOnAbandon::Stop);
    exportCleanUp();
    stopWatchdog();
}
