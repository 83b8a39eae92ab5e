#pragma once
// The playback clock of one player item: a position that runs at a rate over a monotonic time
// source (the steady clock unless one is given, so that tests can drive it), held at its anchor
// while the item is not ready, clamped to [0, end]. The player's audio corrects it to the position
// of the sound being played. Thread-safe; the time source is called under the clock's lock, from
// any thread that reads or moves the clock.
//
// The item may hold the clock while its first picture after a start or a seek is being decoded, so
// that playback does not start behind the pictures; a hold lifts by itself after holdLimitMs, so
// that playback never hangs on a decoder that gives nothing.
//
// At the end, time() returns the end time itself (not a conversion of its seconds); while the
// clock does not run, time() returns the time it was last set to, exactly.

#include "platform/media/MediaTime.h"

#include <QtGlobal>
#include <functional>
#include <mutex>

namespace platform::media {

class PlaybackClock {
public:
    // Monotonic nanoseconds from any fixed origin.
    using TimeSource = std::function<qint64()>;

    PlaybackClock();
    explicit PlaybackClock(TimeSource nowNs);

    MediaTime time() const;
    double seconds() const;
    bool isAtEnd() const;
    double rate() const;

    void setRate(double rate);
    // Runs only once ready (the item has opened its medium).
    void setReady(bool ready);
    // Held: stands still (and ignores follow) until released or holdLimitMs after the call; holding
    // again restarts the limit.
    void setHeld(bool held);
    static constexpr qint64 holdLimitMs = 500;
    // The end of the medium; the invalid time for none known.
    void setEnd(const MediaTime& end);
    MediaTime end() const;
    // Moves to time, clamped to [0, end]; the invalid time is ignored.
    void seek(const MediaTime& time);
    // Moves to the given position without a seek (the audio's position), if it differs by more
    // than a small tolerance, so that the clock follows the sound without jittering.
    void follow(double seconds);

private:
    void reanchorLocked(const MediaTime& at);
    // The time, read under the lock that a change of rate, readiness, hold or end also holds, so
    // that a seek made from another thread meanwhile is never undone by the change.
    MediaTime timeLocked() const;
    double runningSecondsLocked(qint64 nowNs) const;
    // Whether a hold still stops the clock at nowNs.
    bool heldLocked(qint64 nowNs) const;
    MediaTime clampedLocked(const MediaTime& t) const;

    mutable std::mutex m_mutex;
    const TimeSource m_nowNs;
    MediaTime m_anchor = MediaTime::zero(); // the position at m_anchorNs
    qint64 m_anchorNs = 0;
    double m_rate = 0.0;
    bool m_ready = false;
    bool m_held = false;
    qint64 m_heldUntilNs = 0;
    MediaTime m_end;
};

} // namespace platform::media
