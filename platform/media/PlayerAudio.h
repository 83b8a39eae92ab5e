#pragma once
// The sound of a Player: feeds the current item's decoded audio to a QAudioSink on the default
// audio device (push mode, from a 10 ms timer on the player's thread) and moves the item's clock
// to the position of the sound the device has taken (QAudioSink::processedUSecs), as long as the
// device takes sound in real time. Without an audio device, once the device has failed or stalled,
// or while it does not keep real time, the item's clock stays monotonic.
//
// Threads: lives on the player's thread, called there only.

#include "platform/media/AudioDecoder.h"
#include "platform/media/PlayerItem.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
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
    void followTheDevice();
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
    bool m_hasWritten = false;
    // Where the device's count of processed sound began, and how that count has moved.
    double m_sinkStartSeconds = 0;
    QElapsedTimer m_sinceStart;
    double m_lastTaken = 0;
    double m_lastTakenAtSeconds = 0;
};

} // namespace platform::media
