// ViewController: the player and its GPU preview chain, the playback tick and the end of a video.
#include "shell/viewcontroller/ViewController.h"

#include "engine/DurationText.h"
#include "engine/Tools.h"
#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/FreedMemory.h"
#include "platform/media/Player.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/ClickGestureRecognizer.h"
#include "platform/ui/Images.h"
#include "platform/log/Log.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Timer.h"

#include <QFileInfo>
#include <QWidget>
#include <cmath>

using platform::media::MediaTime;
using platform::media::Player;
using platform::media::PlayerItem;
using platform::media::PlayerItemPtr;

QString ViewController::convertToTime(double seconds) const
{
    return durationText(seconds);
}

void ViewController::addStatusObserver(PlayerItem* item)
{
    if (!item)
        return;
    // The item reports on its own thread; the report is handled on the main thread.
    QPointer<PlayerItem> observed(item);
    connect(item, &PlayerItem::statusChanged, this,
            [this, observed](PlayerItem::Status status) {
                observeValueForKeyPathOfObjectChangeContext(QStringLiteral("status"), observed, status);
            },
            Qt::QueuedConnection);
    ++m_statusObservations;
}

void ViewController::removeStatusObserver(PlayerItem* item)
{
    if (!item)
        return;
    if (disconnect(item, &PlayerItem::statusChanged, this, nullptr))
        --m_statusObservations;
}

void ViewController::setupPlayerWithContentOfFile(const QUrl& url)
{
    progressIndicator()->setDoubleValue(0);
    currentTime()->setText(QStringLiteral("00:00"));

    auto item = std::make_shared<PlayerItem>(url);
    setPlayer(std::make_unique<Player>(item));
    addStatusObserver(m_player->currentItem().get());

    m_fileMovie = std::make_unique<platform::gpu::PlayerItemMovieSource>(*m_processingQueue, item);
    m_fileMovie->setPlayAtActualSpeed(true);
    gpuView()->setPaintsPerSecondLimit(0);   // the movie's own rate again after an export
    // Through the filter still chosen: the preview shows what an export of this video would make.
    linkPreviewSource();
    m_fileMovie->startProcessing();

    if (!url.isEmpty()) {
        // The path decoded once, as the file system names the file: a second decoding would read
        // a "%" in the name as an escape.
        const QString name = Tools::getVideoNameWithPathExtensionByPath(url.path(QUrl::FullyDecoded));
        if (!name.isEmpty()) {
            // A long name is cut in the bar; the whole of it is a hover away.
            myvideoName()->setText(name);
            myvideoName()->setToolTip(name);
        }
    }

    m_player->setRate(1.0f);
    setIsPlaying(true);
    m_player->play();

    // The duration comes with the item's report that it is ready: reading it here would open the
    // address on this thread, and a slow network share or a web address that never answers would
    // hold the window until it did.
    showDuration(MediaTime::invalid());
    setCurrentURL(url);
    setLoadingTipView(nullptr);
    setupLeftSplitView();
    if (QWidget* window = m_view->window(); window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

void ViewController::setupControl()
{
    new platform::ui::ClickGestureRecognizer(progressIndicator(), [this](platform::ui::ClickGestureRecognizer& recognizer) {
        acquireIndicatorPoint(&recognizer);
    });
}

platform::ui::Timer* ViewController::videoTimer()
{
    if (!m_videoTimer) {
        // 0.1 in single precision widened to double, so the interval is exactly that value
        // (0.10000000149... s).
        m_videoTimer = std::make_unique<platform::ui::Timer>(double(0.1f), true,
                                                             [this](platform::ui::Timer&) { retrievingProgress(); });
    }
    return m_videoTimer.get();
}

void ViewController::initTimer()
{
    videoTimer()->setFireDate(platform::ui::FireDate::DistantPast);
}

void ViewController::observeValueForKeyPathOfObjectChangeContext(const QString& keyPath, PlayerItem* item,
                                                                 PlayerItem::Status newStatus)
{
    if (keyPath != QLatin1String("status"))
        return;
    if (newStatus == PlayerItem::Status::ReadyToPlay) {
        // The first report of a video just opened brings its duration; the items of later rebuilds
        // play the same video.
        if (item && m_player && m_player->currentItem().get() == item && !std::isfinite(durationTime()))
            showDuration(item->duration());
        initTimer();
        return;
    }
    // A file that cannot be played is told, with the reason; the window keeps what opening set.
    // The start-up placeholder address is no file the user chose.
    if (newStatus == PlayerItem::Status::Failed && item && !item->url().isEmpty()
        && m_player && m_player->currentItem().get() == item) {
        const QString text = tr("无法播放该视频") + QLatin1Char('\n') + playFailureReason(*item);
        platform::systemLog(platform::logPlayback(), QStringLiteral("Cannot play %1: %2").arg(item->url().toString(), item->errorText()));
        platform::ui::showAlertSheet(m_view, text, tr("提示"));
    }
}

void ViewController::showDuration(const MediaTime& duration)
{
    setDurationTime(duration.seconds());
    progressIndicator()->setMaxValue(durationTime());
    progressIndicator()->setMinValue(0);
    totalTime()->setText(durationTime() > 0 ? convertToTime(durationTime()) : QStringLiteral("00:00"));
}

QString ViewController::playFailureReason(const PlayerItem& item) const
{
    const QUrl url = item.url();
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            return tr("文件不存在");
        if (file.size() == 0)
            return tr("文件是空的(0 字节)");
        if (!file.isReadable())
            return tr("没有读取该文件的权限");
    }
    // A web address that cannot be reached or refuses the request is no damaged file; the
    // network's own words are in the log.
    if (!url.isLocalFile())
        return tr("无法打开该网络地址");
    // FFmpeg's words for a damaged file say nothing more to the user; they are in the log.
    return tr("文件已损坏或不是视频文件");
}

void ViewController::retrievingProgress()
{
    const PlayerItem* item = m_player ? m_player->currentItem().get() : nullptr;
    const auto itemSeconds = [item] { return item ? item->currentTime().seconds() : MediaTime::invalid().seconds(); };
    platform::systemLog(platform::logPlayback(), QString::asprintf("Complete:%f", itemSeconds()));
    progressIndicator()->setDoubleValue(itemSeconds());
    currentTime()->setText(convertToTime(progressIndicator()->doubleValue()));
    if (progressIndicator()->doubleValue() == durationTime()) {
        platform::systemLog(platform::logPlayback(), QStringLiteral("视频播放完了"));
        if (m_player)
            m_player->setRate(0.0f);
        setIsPlaying(false);
        setIsPlayOver(true);
        platform::ui::setButtonImage(playButton(), QStringLiteral("Pause"));
        videoTimer()->setFireDate(platform::ui::FireDate::DistantFuture);
    }
}

void ViewController::setupProgressValue()
{
    const PlayerItem* item = m_player ? m_player->currentItem().get() : nullptr;
    progressIndicator()->setMaxValue(item ? item->duration().seconds() : MediaTime::invalid().seconds());
    progressIndicator()->setMinValue(0);
}

void ViewController::didCompletePlayingMovie()
{
    if (!m_fileMovie)
        return;
    m_fileMovie->removeAllTargets();
    m_fileMovie->cancelProcessing();
}

void ViewController::releasePreviewChain()
{
    if (!m_fileMovie)
        return;
    m_fileMovie->cancelProcessing();
    m_fileMovie->removeAllTargets();
    m_fileMovie.reset();
}

void ViewController::linkPreviewSource()
{
    if (!m_fileMovie)
        return;
    if (m_pixellateFilter) {
        m_fileMovie->addTarget(m_pixellateFilter.get());
        m_pixellateFilter->addTarget(gpuView());
    } else {
        m_fileMovie->addTarget(gpuView());
    }
}

void ViewController::showPlayerPicture()
{
    if (!m_player || !m_player->currentItem())
        return;
    // An export's source that reads on after its ending (a time-out) must not draw over it.
    if (m_movieFile && m_filter)
        m_movieFile->removeTarget(m_filter.get());
    if (m_fileMovie) {
        m_fileMovie->cancelProcessing();
        m_fileMovie->removeAllTargets();
    }
    // A source on the player's own item shows the picture where the player stands, and no other
    // while it stands still; the player keeps its item, its position and its rate.
    m_fileMovie = std::make_unique<platform::gpu::PlayerItemMovieSource>(*m_processingQueue, m_player->currentItem());
    m_fileMovie->setPlayAtActualSpeed(true);
    gpuView()->setPaintsPerSecondLimit(0);
    linkPreviewSource();
    m_fileMovie->startProcessing();
}

void ViewController::rebuildPreviewChain(float rate)
{
    PlayerItemPtr oldItem = m_player ? m_player->currentItem() : nullptr;
    // The item's own duration, known once it was ready: its asset would be read on this thread.
    // The new item plays the same address, so it is the new item's duration too.
    const MediaTime duration = oldItem ? oldItem->duration() : MediaTime::invalid();
    if (compare(m_pausedTime, duration) != 0)
        m_pausedTime = m_player ? m_player->currentTime() : MediaTime::invalid();
    else
        m_pausedTime = MediaTime::make(0, 600);

    // The preview's background is the view's own black; nothing to clear.
    removeStatusObserver(oldItem.get());
    if (m_fileMovie)
        m_fileMovie->cancelProcessing();

    auto item = std::make_shared<PlayerItem>(m_currentURL);
    if (m_player)
        m_player->replaceCurrentItemWithPlayerItem(item);
    addStatusObserver(m_player ? m_player->currentItem().get() : nullptr);

    m_fileMovie = std::make_unique<platform::gpu::PlayerItemMovieSource>(*m_processingQueue, item);
    m_fileMovie->setRunBenchmark(true);
    m_fileMovie->setPlayAtActualSpeed(true);
    gpuView()->setPaintsPerSecondLimit(0);
    linkPreviewSource();
    m_fileMovie->startProcessing();
    setIsPlaying(true);
    // The old item's decoders, frames and pictures go with this last handle. The C library
    // would keep what they freed, scattered over the heaps of the threads that used it, and a
    // long session of switches would hold far more than it uses (bench/SoakBench.cpp shows it).
    oldItem.reset();
    platform::media::returnFreedMemory();

    if (!m_player)
        return;
    m_player->setRate(rate);
    if (compare(m_pausedTime, duration) != 0)
        m_player->seekToTime(m_pausedTime);
    m_player->play();
}

void ViewController::acquireIndicatorPoint(QObject* sender)
{
    auto* recognizer = qobject_cast<platform::ui::ClickGestureRecognizer*>(sender);
    if (!recognizer || !m_player || !m_player->currentItem())
        return;
    const double seconds = progressIndicator()->valueAtX(recognizer->locationInView().x());
    if (!std::isfinite(seconds) || !(durationTime() > 0))
        return;
    m_player->seekToTime(MediaTime::makeWithSeconds(seconds, 600));
    // Shown at once; the tick follows from there (it stands still after the end of the video).
    progressIndicator()->setDoubleValue(m_player->currentTime().seconds());
    currentTime()->setText(convertToTime(progressIndicator()->doubleValue()));
}
