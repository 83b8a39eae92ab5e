#pragma once
// The sound of a Player: feeds the current item's decoded audio to a QAudioSink on the default
// audio device (push mode, from a 10 ms timer on the player's thread) and moves the item's clock
// to the position of the sound the device is playing, while the device plays in real time.
//
// A device may start taking sound late: a sound server's idle sink renders ahead in blocks of up
// to seconds and takes a new stream's sound only at its next block, and the sink reports its
// progress in steps. So each run of sound (from play, or a seek, to pause or the next seek) starts
// with silence, and the sound from the clock's position is placed behind that silence only once
// the device has shown that it takes sound, at the moment it will be heard: the picture never
// waits for the device, and the sound joins it in step. While decoded sound runs short the device
// is given silence, and the sound after it is placed anew; so is the sound after a stretch the
// device played late (it ran dry while the player's thread was busy).
//
// The player gives up on the device (with a log line, and the clock runs on its own) only when the
// device reports an error, or when it has made no progress for stallSeconds after it had started
// taking sound. While it plays on silent it looks for the default device again every retrySeconds
// (and at each press of play), so the sound comes back once a sound server has restarted or a
// device plays again. Without an audio device the item's clock is monotonic.
//
// Threads: lives on the player's thread, called there only.

#include "platform/media/AudioDecoder.h"
#include "platform/media/PlayerItem.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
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

    // A device that made no progress for this long after it had started taking sound has failed.
    static constexpr double stallSeconds = 5.0;
    // How often a player that lost its device looks for one again while it plays.
    static constexpr double retrySeconds = 2.0;

private:
    // Takes the default device and a format it plays; false (no device) when there is none.
    bool findDevice();
    // Looks for the device again once retrySeconds have passed since the last look.
    bool deviceAgain();
    void feed();
    bool startRun(AudioDecoder* decoder);
    // Writes silence or sound into the device's free room.
    void fill(AudioDecoder* decoder);
    qint64 writeSilence(qint64 frames);
    // Writes decoded sound from the run's next position; the frames written (0 when none is decoded).
    qint64 writeSound(AudioDecoder* decoder, qint64 frames);
    // Where the sound written next will be heard on the item's clock: its time now plus what the
    // device holds before it.
    double placeSound() const;
    void followTheDevice();
    void stopSink();
    void giveUp(const QString& why);

    QAudioDevice m_device;
    QAudioFormat m_deviceFormat;
    AudioFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr; // owned by m_sink
    QTimer m_feedTimer;
    bool m_silent = false;   // the device was given up on, and no sound has been taken since
    QElapsedTimer m_retry;   // since the device was last looked for after that

    PlayerItemPtr m_item;
    bool m_playing = false;
    float m_volume = 1.0f;
    uint64_t m_generation = ~uint64_t(0);
    std::optional<AudioChunk> m_pending;
    qsizetype m_pendingOffset = 0;

    // One run of sound, from the sink's start to its stop.
    struct Anchor {
        qint64 frame;   // the device frame (counted from the run's start) where a stretch begins
        double seconds; // its position on the item's clock; NaN for silence
    };
    struct Run {
        qint64 writtenFrames = 0;
        bool filled = false;  // the device's buffer has been full once
        bool taking = false;  // the device has taken sound since: it plays
        bool sounding = false; // the last frames written were sound
        double nextSeconds = 0; // the clock position of the sound to write next, while sounding
        qint64 placedAtFrame = 0; // where sound was last placed anew because it was heard late
        std::deque<Anchor> anchors;
        QElapsedTimer since;
        double lastTaken = 0;
        double lastProgressAt = 0;
        std::deque<std::pair<double, double>> recent; // (wall, taken) over the pace window
    };
    Run m_run;
};

} // namespace platform::media
