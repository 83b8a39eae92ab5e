#pragma once
// Work that may wait on something slow (a video on a network share, a web address), run on a
// thread of its own so that the window never waits with it; its result comes back to a receiver
// on the receiver's thread, if the receiver still exists by then.
//
// The thread is detached: work that never returns holds its own thread only, and neither the
// receiver's end nor the program's waits for it. So the work owns everything it uses (captured by
// value) and touches no object of another thread; its result is moved into a queued call.
//
// Threads: call from the receiver's thread, which runs an event loop; done runs there, later,
// never inside the call, and not at all once the receiver has gone.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::ui {

namespace detail {
// What the work's thread and the receiver share: the receiver's end (a relay object among the
// receiver's children) until the receiver goes, under a lock.
class BackgroundChannel {
public:
    static std::shared_ptr<BackgroundChannel> open(QObject* receiver);
    // From the work's thread: queues call on the receiver's thread, unless the receiver has gone.
    void deliver(std::function<void()> call);

private:
    friend class BackgroundRelay;
    std::mutex m_mutex;
    QObject* m_relay = nullptr;
};
} // namespace detail

template <typename Result, typename Work, typename Done>
void runInBackground(QObject* receiver, Work work, Done done)
{
    auto channel = detail::BackgroundChannel::open(receiver);
    std::thread([channel, work = std::move(work), done = std::move(done)]() mutable {
        Result result = work();
        channel->deliver([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    }).detach();
}

} // namespace platform::ui
