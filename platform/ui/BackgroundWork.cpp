#include "platform/ui/BackgroundWork.h"

namespace platform::ui::detail {

// One per piece of work: a child of the receiver, so it goes with it, and gone once the result
// has been handed over.
class BackgroundRelay : public QObject {
public:
    BackgroundRelay(QObject* receiver, std::shared_ptr<BackgroundChannel> channel)
        : QObject(receiver)
        , m_channel(std::move(channel))
    {
    }
    ~BackgroundRelay() override
    {
        // Waits for a delivery under way: once this returns, none can reach the relay.
        std::lock_guard lock(m_channel->m_mutex);
        m_channel->m_relay = nullptr;
    }

private:
    std::shared_ptr<BackgroundChannel> m_channel;
};

std::shared_ptr<BackgroundChannel> BackgroundChannel::open(QObject* receiver)
{
    auto channel = std::make_shared<BackgroundChannel>();
    channel->m_relay = new BackgroundRelay(receiver, channel);
    return channel;
}

void BackgroundChannel::deliver(std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    if (!m_relay)
        return;
    QObject* relay = m_relay;
    // A call queued to an object that is deleted before it runs is dropped with it.
    // The channel lives as long as the relay, and the call runs only while the relay does.
    QMetaObject::invokeMethod(relay, [this, relay, call = std::move(call)] {
        // The work's thread made the call before it let go of this lock; taking it here shows
        // that hand-over to race checkers, which do not see inside Qt's event queue.
        { std::lock_guard lock(m_mutex); }
        call();
        relay->deleteLater();
    }, Qt::QueuedConnection);
}

} // namespace platform::ui::detail
