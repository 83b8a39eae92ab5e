#pragma once
// How long the window's event loop stood still, measured from the main thread while something runs:
// the window answers the user only while its loop turns.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace fixtures {

// The event loop must turn at least this often while a case runs: the window answers the user.
// Sanitizers make every instruction several times slower; the bound grows with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr qint64 kEventLoopTurnMs = 1000;
#else
inline constexpr qint64 kEventLoopTurnMs = 200;
#endif

// The bound on a machine asked for more than its processors give (a load average above their
// number): the window's own work runs slower there too, by about that excess. A frozen window
// (blocked in a call, or busy for seconds) is still far beyond it.
inline qint64 eventLoopTurnBoundMs()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    double load = 0;
    if (loadavg.open(QIODevice::ReadOnly))
        load = loadavg.readAll().split(' ').value(0).toDouble();
    const double excess = std::max(1.0, load / std::max(1, QThread::idealThreadCount()));
    return qint64(double(kEventLoopTurnMs) * excess);
}

// The time this thread has waited for a processor so far (the run queue), in milliseconds; 0 where
// the system does not tell.
inline qint64 runQueueWaitMs()
{
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stats.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].trimmed().toLongLong() / 1000000 : 0;
}

// Measures the longest time the event loop did not turn, from start() until stop(), on the main
// thread. Time the thread spent waiting for a processor that other programs held is left out: a
// busy machine is no frozen window, while work or waiting of the window's own is not.
class EventLoopWatch {
public:
    EventLoopWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turned(); });
    }
    void start()
    {
        m_longestMs = 0;
        m_clock.start();
        m_waitedMs = runQueueWaitMs();
        m_timer.start();
    }
    void stop()
    {
        turned();
        m_timer.stop();
    }
    qint64 longestMs() const { return m_longestMs; }

private:
    void turned()
    {
        const qint64 waited = runQueueWaitMs();
        m_longestMs = std::max(m_longestMs, m_clock.restart() - (waited - m_waitedMs));
        m_waitedMs = waited;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_waitedMs = 0;
    qint64 m_longestMs = 0;
};

} // namespace fixtures
