#pragma once
// The sound of a Player: feeds the current item's decoded audio to a QAudioSink on the default
// audio device (push mode, from a 10 ms timer on the player's thread) and moves the item's clock
// to the position of the sound being heard. Without an audio device, or once the device has
// failed, it does nothing and the item's clock stays monotonic.
//
// Threads: lives on the player's thread, called there only.

#include "platform/media/AudioDecoder.h"
#include "platform/media/PlayerItem.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class QAudioSink;
class QIODevice;

namespace platform::media {

class PlayerAudio : public QObject {
    Q_OBJECT
public:
    PlayerAudio();
    ~PlayerAudio() override;

    bool hasDevice() const { return !m_device.isNull(); }
    void setItem(PlayerItemPtr item);
    // Sound plays while playing is set (the player runs at rate 1).
    void setPlaying(bool playing);
    void setVolume(float volume);

private:
    void feed();
    void stopSink();
    void giveUp(const QString& why);

    QAudioDevice m_device;
    QAudioFormat m_deviceFormat;
    AudioFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr; // owned by m_sink
    QTimer m_feedTimer;

    PlayerItemPtr m_item;
    bool m_playing = false;
    float m_volume = 1.0f;
    std::optional<AudioChunk> m_pending;
    qsizetype m_pendingOffset = 0;
    uint64_t m_generation = ~uint64_t(0);
    double m_writtenEndSeconds = 0;
    bool m_hasWritten = false;
};

} // namespace platform::media
