#pragma once
// A small pool of threads that share out the rows of a picture: run() splits the rows into bands,
// a few per thread, which the threads (the caller's own included) take one after another until
// none is left, and returns when every band is done; a thread held up by a busy machine so leaves
// its share to the others. Made for the CPU filter stages, whose rows are independent.
//
// The pool has as many threads as the process may run on at once (its CPU affinity, so a process
// limited to two cores uses two), capped; a picture too small to share runs on the caller alone.
//
// Threads: run() from one thread at a time (the processing queue); the pool's threads live as long
// as the pool.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gpu {

class RowPool {
public:
    // threads 0: as many as the process may run on, at most kMaxThreads.
    explicit RowPool(int threads = 0);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    static constexpr int kMaxThreads = 8;
    int threadCount() const { return int(m_workers.size()) + 1; }

    // Calls band(begin, end) over [0, rows) cut into consecutive bands, in parallel.
    void run(int rows, const std::function<void(int begin, int end)>& band);

private:
    void work();
    void takeBands();   // runs bands of the current picture until none is left to take

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int, int)>* m_band = nullptr;
    int m_rows = 0;
    int m_bands = 0;
    int m_nextBand = 0;
    int m_bandsLeft = 0;   // taken or not, until done
    unsigned m_generation = 0;
    bool m_quit = false;
};

} // namespace platform::gpu
