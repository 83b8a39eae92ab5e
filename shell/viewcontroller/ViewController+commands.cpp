// ViewController: the commands the application forwards from its menu, its dock menu and the
// desktop's media keys that concern the player. Those of the playlist (the second pane, delete all
// records, next video, adding the path just handed over) are in +playlist.cpp.
#include "shell/viewcontroller/ViewController.h"

#include "platform/media/Player.h"
#include "platform/ui/ProgressIndicator.h"

#include <algorithm>
#include <cmath>

namespace {
// One press of sound down or up.
constexpr float volumeStep = 0.1f;

// The volume one press leads to, in whole tenths.
float steppedVolume(float volume, float step)
{
    return std::round((volume + step) * 10.0f) / 10.0f;
}
} // namespace

void ViewController::play(QObject*)
{
    // The play button's own action, so that the key, the menu and the button never disagree.
    playeOrPauseVideoAction(playButton());
}

void ViewController::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_player)
        m_player->setVolume(m_volume);
}

void ViewController::volumeDown()
{
    setVolume(steppedVolume(m_volume, -volumeStep));
    showVolumeTip();
}

void ViewController::volumeUp()
{
    setVolume(steppedVolume(m_volume, volumeStep));
    showVolumeTip();
}

void ViewController::showVolumeTip()
{
    // One level at a time: the press before's tip makes way at once.
    if (m_volumeTip) {
        m_volumeTip->hide();
        m_volumeTip->deleteLater();
    }
    m_volumeTip = addTip(tr("音量 %1%").arg(qRound(m_volume * 100.0f)));
}

void ViewController::progressWithTime(qint64 milliseconds)
{
    if (!m_player || !m_player->currentItem() || !(durationTime() > 0))
        return;
    const double target = std::clamp(m_player->currentTime().seconds() + double(milliseconds) / 1000.0, 0.0,
                                     durationTime());
    m_player->seekToTime(platform::media::MediaTime::makeWithSeconds(target, 600));
    // Shown at once; the tick follows from there.
    progressIndicator()->setDoubleValue(m_player->currentTime().seconds());
    currentTime()->setText(convertToTime(progressIndicator()->doubleValue()));
}
