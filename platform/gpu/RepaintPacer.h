#pragma once
// When a view paints the frames handed to it: as they come while they come at the movie's own
// pace (playback), but never faster than the movie's frame rate or the display's refresh when they
// come faster (an export that runs ahead of real time). A frame that is replaced before its turn is
// never painted; the last one always is, at the latest one frame period after the paint before it.
//
// The rule is a budget of paints that refills at one per frame period (the larger of the step
// between the frames' presentation times, the refresh interval and any limit set) and holds at most a couple, so
// a frame that comes late never pushes the next, on-time one back, while a steady stream faster
// than the movie is held to the movie's rate. A step that goes backwards or jumps (a seek, another
// movie) refills the budget: that frame is painted at once.
//
// Plain arithmetic over the times it is given (seconds on any steady clock); one thread (the view's).

namespace platform::gpu {

class RepaintPacer {
public:
    explicit RepaintPacer(double refreshIntervalSeconds) : m_refreshInterval(refreshIntervalSeconds) {}

    void setRefreshInterval(double seconds) { m_refreshInterval = seconds; }
    // A lower rate still, for a view that shows progress rather than a movie; 0: none.
    void setPaintsPerSecondLimit(double paintsPerSecond) { m_shortestInterval = paintsPerSecond > 0 ? 1.0 / paintsPerSecond : 0.0; }
    // A frame has arrived; stepSeconds: its presentation time less the previous frame's.
    void frameArrived(double nowSeconds, double stepSeconds);
    // Seconds from now until the waiting frame may be painted; 0: now.
    double delayBeforePaint(double nowSeconds);
    // A new frame was painted.
    void painted(double nowSeconds);

    static constexpr double kBurst = 2.0;        // paints that may follow one another at once
    static constexpr double kLongestStep = 1.0;  // a longer step is a jump, not the movie's rate

private:
    double interval() const;
    void refill(double nowSeconds);

    double m_refreshInterval;
    double m_shortestInterval = 0;
    double m_framePeriod = 0;
    double m_budget = kBurst;
    double m_lastTime = 0;
    bool m_started = false;
};

} // namespace platform::gpu
