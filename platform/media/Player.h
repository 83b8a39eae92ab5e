#pragma once
// Plays one current PlayerItem at a time: its clock runs at the player's rate, and its first audio
// track sounds through QAudioSink on the default audio device, whose progress drives the clock.
// Without an audio device, or with a medium without sound, the item's clock runs on a monotonic
// clock, and nothing fails. Sound plays at rate 1 only; at other rates the clock runs silent.
//
// At the end of the current item playback stops: the item's time stays at its duration and rate()
// reads 0 until the item is sought back.
//
// Threads: a Player lives on the thread that made it, which must run a Qt event loop (normally the
// main thread); call it there only. Its items may be read from any thread (see PlayerItem).

#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"

#include <QObject>
#include <memory>

namespace platform::media {

class PlayerAudio;

class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(QObject* parent = nullptr);
    // A player whose current item is item (which may be null).
    explicit Player(PlayerItemPtr item, QObject* parent = nullptr);
    ~Player() override;

    const PlayerItemPtr& currentItem() const { return m_item; }
    // The new item takes the old one's place at the player's rate; the old item's clock stops.
    void replaceCurrentItemWithPlayerItem(PlayerItemPtr item);

    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    // The rate asked for; 0 while the current item stands at its end.
    float rate() const;
    // Negative or non-finite rates are taken as 0.
    void setRate(float rate);

    // The current item's time; the zero time without an item.
    MediaTime currentTime() const;
    void seekToTime(const MediaTime& time);

    // The sound's volume, 0 (silent) to 1 (full); kept without an audio device too.
    float volume() const { return m_volume; }
    void setVolume(float volume);

    // Whether sound reaches an audio device (otherwise the clock is monotonic).
    bool hasAudioDevice() const;

private:
    PlayerItemPtr m_item;
    float m_rate = 0.0f;
    float m_volume = 1.0f;
    std::unique_ptr<PlayerAudio> m_audio;
};

} // namespace platform::media
