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
}

void ViewController::play(QObject*)
{
    // The play button's own action, so that the key, the menu and the button never disagree.
    playeOrPauseVideoAction(playButton());
}

void ViewController::volumeDown()
{
    if (m_player)
        m_player->setVolume(std::round((m_player->volume() - volumeStep) * 10.0f) / 10.0f);
}

void ViewController::volumeUp()
{
    if (m_player)
        m_player->setVolume(std::round((m_player->volume() + volumeStep) * 10.0f) / 10.0f);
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
