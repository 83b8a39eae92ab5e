/*
 * Records the default sink's monitor through a parec child process and times each piece of sound.
 * The constructor starts parec with its stdout on a pipe and starts a thread that runs readLoop on
 * the pipe's read end. readLoop appends the float samples and notes, for each read, the sample
 * count so far and the steady-clock time. The test thread queries these lists under the same
 * mutex. The destructor ends parec, which closes the pipe and lets the thread finish. Each helper
 * after the class works on a plain vector of samples.
 */
#include "SinkRecorder.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fixtures {

SinkRecorder::SinkRecorder(int latencyMs)
{
    int pipeFds[2];
    // On any failure in the constructor m_pid stays -1 and no thread starts, so waitUntilRecording
    // returns false.
    if (pipe(pipeFds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the write end, and both original descriptors are closed so that
    // parec holds only that one copy.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const std::string rate = "--rate=" + std::to_string(sampleRate);
    const std::string latency = "--latency-msec=" + std::to_string(latencyMs);
    // A small fragment, so that every piece arrives soon after the sink has played it.
    const char* args[] = {"parec", "--device=@DEFAULT_MONITOR@", "--format=float32le", rate.c_str(), "--channels=1",
                          latency.c_str(), "--raw", nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once, so that parec's exit is the only thing that brings
    // end of file to readLoop.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return;
    }
    m_pid = pid;
    m_thread = std::thread([this, fd = pipeFds[0]] { readLoop(fd); });
}

SinkRecorder::~SinkRecorder()
{
    if (m_pid > 0) {
        // Ending parec closes the pipe's write end, so read returns 0 and readLoop ends; the join
        // below would otherwise wait for ever.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void SinkRecorder::readLoop(int fd)
{
    std::vector<char> buffer(1 << 14);
    size_t carried = 0; // bytes of a sample split between two reads
    for (;;) {
        // New bytes land after the carried partial sample, so the bytes at the buffer's start
        // always begin on a sample boundary.
        const ssize_t n = read(fd, buffer.data() + carried, buffer.size() - carried);
        const Clock::time_point at = Clock::now();
        // End of file (parec gone) or any read error ends the recording.
        if (n <= 0)
            break;
        const size_t bytes = carried + size_t(n);
        const size_t count = bytes / sizeof(float);
        {
            std::lock_guard lock(m_mutex);
            const size_t start = m_samples.size();
            m_samples.resize(start + count);
            std::memcpy(m_samples.data() + start, buffer.data(), count * sizeof(float));
            // endIndex and arrival time never decrease from one entry to the next, which the
            // binary searches in timeOf and indexAt rely on.
            m_arrivals.push_back({m_samples.size(), at});
        }
        // A read of 10 bytes with nothing carried gives 2 samples, and the 2 bytes left over are
        // moved to the front for the next read.
        carried = bytes - count * sizeof(float);
        std::memmove(buffer.data(), buffer.data() + count * sizeof(float), carried);
    }
    close(fd);
}

bool SinkRecorder::waitUntilRecording(int timeoutMs)
{
    // Without parec, no samples can arrive, so this returns false without waiting.
    return m_pid > 0 && QTest::qWaitFor([this] { return sampleCount() > 0; }, timeoutMs);
}

size_t SinkRecorder::sampleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_samples.size();
}

std::vector<float> SinkRecorder::samples(size_t from, size_t to) const
{
    std::lock_guard lock(m_mutex);
    to = std::min(to, m_samples.size());
    if (from >= to)
        return {};
    return std::vector<float>(m_samples.begin() + std::ptrdiff_t(from), m_samples.begin() + std::ptrdiff_t(to));
}

SinkRecorder::Clock::time_point SinkRecorder::timeOf(size_t index) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), index,
                                     [](size_t i, const Arrival& a) { return i < a.endIndex; });
    if (it == m_arrivals.end())
        return Clock::time_point::max();
    const auto after = std::chrono::duration<double>(double(it->endIndex - index) / sampleRate);
    // For a piece that ends at sample 480 and arrived at T, index 400 has 80 samples after it:
    // 80/48000 s ≈ 1.67 ms, so T − 1.67 ms.
    return it->at - std::chrono::duration_cast<Clock::duration>(after);
}

size_t SinkRecorder::indexAt(Clock::time_point time) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), time,
                                     [](const Arrival& a, Clock::time_point t) { return a.at < t; });
    if (it == m_arrivals.end())
        return m_samples.size();
    // The piece that arrived at or after time: its samples end at it->at.
    const auto before = std::chrono::duration<double>(it->at - time).count();
    // A piece that arrived 10 ms after time reaches 480 samples back from its end; an offset
    // larger than endIndex gives 0.
    const auto back = size_t(std::max(0.0, before) * sampleRate);
    return it->endIndex > back ? it->endIndex - back : 0;
}

} // namespace fixtures

namespace fixtures {

double rms(const std::vector<float>& samples)
{
    // For [0.5, −0.5] this gives sqrt((0.25 + 0.25)/2) = 0.5.
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

double toneFrequency(const std::vector<float>& samples, int sampleRate)
{
    // Between the first and the last rising crossing lie whole periods.
    std::optional<double> first;
    double last = 0;
    // Starts at −1, so n rising crossings count n − 1 whole periods between the first and the
    // last.
    int periods = -1;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Where the line between the two samples crosses zero.
            const double at = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (!first)
                first = at;
            last = at;
            ++periods;
        }
    }
    if (!first || periods < 1)
        return 0;
    // A 440 Hz tone at 48000 Hz has a period of about 109.09 samples, so 2 periods between
    // crossings 218.18 samples apart give 2·48000/218.18 ≈ 440.
    return periods * double(sampleRate) / (last - *first);
}

size_t firstLoud(const std::vector<float>& samples, size_t from, size_t to, double threshold, int sampleRate)
{
    // At 48000 Hz the window is 96 samples (2 ms); the scan steps half a window, so stretches
    // overlap by half.
    const size_t window = size_t(std::max(1, sampleRate / 500));
    to = std::min(to, samples.size());
    for (size_t i = from; i + window <= to; i += window / 2) {
        const std::vector<float> stretch(samples.begin() + std::ptrdiff_t(i),
                                         samples.begin() + std::ptrdiff_t(i + window));
        if (rms(stretch) > threshold) {
            // The first sample of the stretch that is itself loud.
            for (size_t j = i; j < i + window; ++j)
                if (std::abs(samples[j]) > threshold)
                    return j;
            return i;
        }
    }
    // Also returned when less than one full window lies between from and to.
    return to;
}

} // namespace fixtures
