#pragma once
// Records what the sound server's default sink plays, from the sink's monitor, through the parec
// program (an independent reader: none of our code or Qt's is in its path). A thread of its own
// reads parec's output as it comes and notes, on the steady clock, when each piece arrived, so that
// a test can tell when a recorded sound was played, within the recorder's small latency.
//
// Mono float samples at sampleRate. The recording runs from construction to destruction; parec is
// ended by its process id. Thread-safe: the test reads while the thread records.

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace fixtures {

class SinkRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int sampleRate = 48000;

    // latencyMs: how long the sink may render ahead of the monitor's reader; the sink runs in blocks
    // that short, so a short one times sounds finely, and a long one leaves the sink as sluggish as
    // an idle one (which renders in blocks of seconds).
    explicit SinkRecorder(int latencyMs = 5);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Whether parec started and is delivering samples (waits up to timeoutMs for the first ones).
    bool waitUntilRecording(int timeoutMs = 10000);
    // How many samples have been recorded so far.
    size_t sampleCount() const;
    // Samples [from, to) (clamped to what has been recorded).
    std::vector<float> samples(size_t from, size_t to) const;
    // The moment sample index was played by the sink: the arrival of the piece that held it, less
    // the duration of the samples after it in that piece. Later by the recorder's latency.
    Clock::time_point timeOf(size_t index) const;
    // The first sample recorded at or after time (sampleCount() if none yet).
    size_t indexAt(Clock::time_point time) const;

private:
    void readLoop(int fd);

    struct Arrival {
        size_t endIndex; // samples recorded once this piece was in
        Clock::time_point at;
    };
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::vector<Arrival> m_arrivals;
    int m_pid = -1;
    std::thread m_thread;
};

} // namespace fixtures

namespace fixtures {

// Measures of recorded sound.
// The root mean square of samples (0 for none).
double rms(const std::vector<float>& samples);
// The frequency of a steady tone, from its rising zero crossings (0 for fewer than two).
double toneFrequency(const std::vector<float>& samples, int sampleRate);
// The first index from `from` on where a 2 ms stretch has an RMS above threshold; `to` if none.
size_t firstLoud(const std::vector<float>& samples, size_t from, size_t to, double threshold, int sampleRate);

} // namespace fixtures
