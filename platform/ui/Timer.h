#pragma once
// A timer with a next firing date that callers can read and move. It fires on the
// thread that made it (its QObject thread), which must run an event loop.
//
// - A scheduled timer first fires one interval after it is made.
// - setFireDate(FireDate::DistantPast) makes it fire at the next pass of the event loop and then
//   every interval; setFireDate(FireDate::DistantFuture) pauses it (it stays valid and can be
//   started again the same way). A date in seconds from now is also accepted.
// - A one-shot timer becomes invalid once it has fired; invalidate() stops any timer for good.
//   The action may invalidate or even destroy its own timer (through deleteLater).
//
// Ownership: a QObject; give it a parent or hold it in a unique_ptr. The action is called with
// the timer itself.

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform::ui {

enum class FireDate { DistantPast, DistantFuture };

class Timer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(Timer&)>;

    Timer(double intervalSeconds, bool repeats, Action action, QObject* parent = nullptr);
    ~Timer() override;

    double intervalSeconds() const { return m_intervalSeconds; }
    bool repeats() const { return m_repeats; }
    bool isValid() const { return m_valid; }
    // True while the fire date is the distant future (or the timer is invalid).
    bool isPaused() const { return !m_valid || !m_timer.isActive(); }

    void setFireDate(FireDate date);
    void setFireDateInSeconds(double secondsFromNow);
    void invalidate();
    // Fires now, whatever the fire date: a one-shot timer has then done its work and becomes invalid.
    void fire();

private:
    void onTimeout();

    const double m_intervalSeconds;
    const bool m_repeats;
    Action m_action;
    QTimer m_timer;
    bool m_valid = true;
    bool m_firstShot = false; // the next timeout is the one the fire date asked for
};

} // namespace platform::ui
