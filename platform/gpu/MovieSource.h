#pragma once
// What every movie source of the pipeline shares (FileMovieSource, PlayerItemMovieSource): two
// flags and the start/cancel pair.
//
// - playAtActualSpeed (real-time pacing): frames are handed on at the movie's own speed (a source
//   fed from a player item always follows the player).
// - runBenchmark (per-frame timing diagnostics): one system-log line per processed frame, with
//   its processing time on the processing queue in milliseconds.
// - startProcessing begins delivering frames; cancelProcessing stops them and signals every target
//   the end of processing on the calling thread, keeping the list of targets.
//
// Threads: set the flags before startProcessing; call start and cancel from one thread at a time
// (the main thread in the application). Frames are delivered on the processing queue.

#include "platform/gpu/ImageGraph.h"

#include <atomic>

namespace platform::gpu {

class MovieSource : public ImageOutput {
public:
    using ImageOutput::ImageOutput;

    void setPlayAtActualSpeed(bool on) { m_playAtActualSpeed = on; }
    bool playAtActualSpeed() const { return m_playAtActualSpeed; }
    void setRunBenchmark(bool on) { m_runBenchmark = on; }
    bool runBenchmark() const { return m_runBenchmark; }

    virtual void startProcessing() = 0;
    virtual void cancelProcessing() = 0;

protected:
    // Writes the diagnostics line when runBenchmark is on.
    void reportFrameTime(double milliseconds) const;

private:
    std::atomic<bool> m_playAtActualSpeed{false};
    std::atomic<bool> m_runBenchmark{false};
};

} // namespace platform::gpu
