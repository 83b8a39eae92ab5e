/*
 * Connects a Player's rate and volume to its current item's clock and to a PlayerAudio. Each rate
 * change is passed on to the item's clock, and sound is switched on only when there is an item and
 * the rate is exactly 1.
 */
#include "platform/media/Player.h"

#include "platform/media/PlayerAudio.h"

#include <cmath>

namespace platform::media {

Player::Player(QObject* parent)
    : Player(nullptr, parent)
{
}

Player::Player(PlayerItemPtr item, QObject* parent)
    : QObject(parent)
    , m_audio(std::make_unique<PlayerAudio>())
{
    replaceCurrentItemWithPlayerItem(std::move(item));
}

Player::~Player()
{
    // The audio goes first, so its sink stops before the item's clock is stopped.
    m_audio.reset();
    if (m_item)
        m_item->setClockRate(0.0);
}

void Player::replaceCurrentItemWithPlayerItem(PlayerItemPtr item)
{
    // Passing the same item again leaves its clock running.
    if (m_item && m_item != item)
        m_item->setClockRate(0.0);
    m_item = std::move(item);
    if (m_item)
        m_item->setClockRate(m_rate);
    m_audio->setItem(m_item);
    m_audio->setPlaying(m_item && m_rate == 1.0f);
}

float Player::rate() const
{
    // The stored rate is kept, so seeking back from the end reads the asked-for rate again.
    if (m_item && m_item->isAtEnd())
        return 0.0f;
    return m_rate;
}

void Player::setRate(float rate)
{
    // For example, -1 or NaN becomes 0 and pauses the player.
    if (!std::isfinite(rate) || rate < 0.0f)
        rate = 0.0f;
    m_rate = rate;
    if (m_item)
        m_item->setClockRate(rate);
    m_audio->setPlaying(m_item && rate == 1.0f);
}

MediaTime Player::currentTime() const
{
    return m_item ? m_item->currentTime() : MediaTime::zero();
}

void Player::seekToTime(const MediaTime& time)
{
    if (m_item)
        m_item->seekToTime(time);
}

void Player::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    m_audio->setVolume(m_volume);
}

bool Player::hasAudioDevice() const
{
    return m_audio->hasDevice();
}

} // namespace platform::media
