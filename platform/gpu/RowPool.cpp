/*
 * run() publishes the band function and counts under one mutex and bumps a generation. Workers
 * waiting in work() wake on the new generation, and every thread, the caller included, pulls band
 * indices in takeBands() until none is left. run() returns once the last band has finished.
 */
#include "platform/gpu/RowPool.h"

#include <algorithm>
#include <sched.h>

namespace platform::gpu {

namespace {
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts only the cores this process may run on; otherwise the hardware count, never below 1.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Fewer rows than this a band is not worth a thread's wake-up.
constexpr int kRowsPerBand = 16;
// Bands per thread: on a busy machine a thread may be held up; the others then take its share.
constexpr int kBandsPerThread = 4;
} // namespace

RowPool::RowPool(int threads)
{
    const int total = std::clamp(threads > 0 ? threads : usableCores(), 1, kMaxThreads);
    // The caller counts as one thread, so a total of 1 starts no worker.
    for (int i = 1; i < total; ++i)
        m_workers.emplace_back([this] { work(); });
}

RowPool::~RowPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

void RowPool::run(int rows, const std::function<void(int begin, int end)>& band)
{
    if (rows <= 0)
        return;
    // Example: 1080 rows and 8 threads give 1080/16 = 67 bands, capped at 32; 20 rows give one
    // band, run on the caller.
    const int bands = std::clamp(rows / kRowsPerBand, 1, threadCount() * kBandsPerThread);
    if (bands == 1 || m_workers.empty()) {
        band(0, rows);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_band = &band;
        m_rows = rows;
        m_bands = bands;
        m_nextBand = 0;
        m_bandsLeft = bands;
        ++m_generation;
    }
    m_wake.notify_all();
    takeBands();
    std::unique_lock lock(m_mutex);
    // Waits for bands finished, not taken, so band, which lives in the caller, stays valid while
    // any thread runs it. Clearing m_band then leaves late-waking workers nothing to take.
    m_done.wait(lock, [this] { return m_bandsLeft == 0; });
    m_band = nullptr;
}

void RowPool::takeBands()
{
    for (;;) {
        const std::function<void(int, int)>* band = nullptr;
        int begin = 0, end = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!m_band || m_nextBand >= m_bands)
                return;
            const int index = m_nextBand++;
            band = m_band;
            // The 64-bit product cannot overflow; band sizes differ by at most one row, e.g. 1080
            // rows in 32 bands are cut at 0, 33, 67.
            begin = int(int64_t(m_rows) * index / m_bands);
            end = int(int64_t(m_rows) * (index + 1) / m_bands);
        }
        (*band)(begin, end);
        std::lock_guard lock(m_mutex);
        if (--m_bandsLeft == 0)
            m_done.notify_all();
    }
}

void RowPool::work()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
            if (m_quit)
                return;
            seen = m_generation;
        }
        takeBands();
    }
}

} // namespace platform::gpu
