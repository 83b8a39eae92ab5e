#pragma once
// The playback clock of one player item: a position that runs at a rate over a monotonic clock
// (QElapsedTimer), held at its anchor while the item is not ready, clamped to [0, end]. The
// player's audio corrects it to the position of the sound being played. Thread-safe.
//
// At the end, time() returns the end time itself (not a conversion of its seconds); while the
// clock does not run, time() returns the time it was last set to, exactly.

#include "platform/media/MediaTime.h"

#include <QElapsedTimer>
#include <mutex>

namespace platform::media {

class PlaybackClock {
public:
    PlaybackClock();

    MediaTime time() const;
    double seconds() const;
    bool isAtEnd() const;
    double rate() const;

    void setRate(double rate);
    // Runs only once ready (the item has opened its medium).
    void setReady(bool ready);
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
    double runningSecondsLocked() const;
    MediaTime clampedLocked(const MediaTime& t) const;

    mutable std::mutex m_mutex;
    QElapsedTimer m_monotonic;
    MediaTime m_anchor = MediaTime::zero(); // the position at m_anchorNs
    qint64 m_anchorNs = 0;
    double m_rate = 0.0;
    bool m_ready = false;
    MediaTime m_end;
};

} // namespace platform::media
