#pragma once
// One medium to be played by a Player: made on a file or web address, it opens and demuxes on its
// own thread and reports its status through statusChanged, which is emitted on that thread
// (receivers that touch the interface hop to the main thread themselves, e.g. with a queued
// connection).
//
// Status: Unknown at first, then ReadyToPlay once the address has been opened, or Failed (an
// address that cannot be opened or read, a medium with neither a video nor an audio track, and the
// empty address, which never becomes ready).
//
// Time: the item has its own playback clock, running only while the item is its player's current
// item, the player's rate is not 0 and the item is ready. It runs from 0 to duration() and stops
// there; at the end currentTime() returns duration() itself, so its seconds equal those of a fresh
// Asset on the same address exactly. A medium whose duration reads 0 stands at its end at once.
// While playing, the clock follows the sound the player has handed to the audio device; without
// sound it is a monotonic clock. While a video output is attached, the clock stands still at the
// start and after each seek until the first picture of that position is decoded (at most
// PlaybackClock::holdLimitMs), so that playback does not begin behind its pictures; the status
// still reads ReadyToPlay as soon as the address is opened.
//
// Pictures: add a PlayerItemVideoOutput (see its header) and the item decodes its first video track
// ahead of the clock. Sound is decoded only while the item plays through a player with an audio
// device.
//
// Opening starts at once on the item's thread; its reports (the status, and the clock's readiness)
// wait for the next turn of the event loop of the thread that made the item (normally the main
// thread), so that a receiver connected right after making the item hears every report.
//
// Ownership and threads: items are shared (PlayerItemPtr) between the player, the controller and
// the GPU source. Every public member may be called from any thread. Destroying the item stops and
// joins its threads (opening a web address is interrupted); it holds no timers, so the last owner
// may release it on any thread.

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

#include <QObject>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::media {

class AudioDecoder;
class PlaybackClock;
class PlayerItemVideoOutput;
class VideoFrameQueue;
struct AudioFormat;

class PlayerItem : public QObject {
    Q_OBJECT
public:
    enum class Status { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
    Q_ENUM(Status)

    explicit PlayerItem(const QUrl& url);
    ~PlayerItem() override;

    const QUrl& url() const { return m_url; }
    Status status() const { return m_status.load(); }
    // Why the item failed (empty otherwise). Stable once status() reads Failed.
    QString errorText() const;

    // The medium's duration (mediaDuration) once ready; the invalid time before and on failure.
    MediaTime duration() const;
    // The asset on the item's address, read on the caller's thread at the first call (so its
    // duration is known when the call returns) and kept.
    const Asset& asset() const;

    // The position of the item's clock (see above); 0 s until played or sought.
    MediaTime currentTime() const;
    // Moves the clock to time (clamped to [0, duration]) at once; decoding restarts from the key
    // frame before it. The invalid time is ignored. Works before the item is ready.
    void seekToTime(const MediaTime& time);
    // Whether the clock stands at the end of a ready item.
    bool isAtEnd() const;

    // Attaches or detaches a video output. Adding one twice adds it once.
    void addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
    void removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);

Q_SIGNALS:
    // The status has changed; emitted on the item's own thread.
    void statusChanged(platform::media::PlayerItem::Status status);

private:
    friend class Player;
    friend class PlayerAudio;
    // For the player: the rate the clock runs at (0 while the item is not current or paused).
    void setClockRate(double rate);
    // For the player's audio: the decoded sound in the device's format (started at the first call).
    AudioDecoder* audio(const AudioFormat& format);
    // For the player's audio: the clock position at which the device is playing now.
    void followAudio(double seconds);

    void openOnOwnThread();
    void setStatus(Status status);
    // Item thread: waits until reports may go out; false when the item is being destroyed.
    bool waitUntilReportsMayGoOut();

    const QUrl m_url;
    std::atomic<Status> m_status{Status::Unknown};
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<PlaybackClock> m_clock;
    std::shared_ptr<VideoFrameQueue> m_frames;

    mutable std::mutex m_mutex;
    QString m_errorText;
    MediaTime m_duration;
    std::vector<std::shared_ptr<PlayerItemVideoOutput>> m_outputs;
    std::unique_ptr<AudioDecoder> m_audio;
    std::condition_variable m_reportsReleased;
    bool m_reportsMayGoOut = false;

    mutable std::once_flag m_assetOnce;
    mutable std::unique_ptr<Asset> m_asset;

    std::thread m_thread; // opens, then decodes video
};

using PlayerItemPtr = std::shared_ptr<PlayerItem>;

} // namespace platform::media
