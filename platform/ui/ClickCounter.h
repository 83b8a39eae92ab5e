#pragma once
// Counts clicks for a mouse event's click count: a press that follows the
// previous one within the double-click interval, near the same place, raises the count; any other
// press starts again at 1. The release of a press carries that press's count.
// Feed it every press and release of one view, with the events' own timestamps.

#include <QPointF>
#include <cstdint>

namespace platform::ui {

class ClickCounter {
public:
    // A press at timestampMs (the event's timestamp) and pos; returns its click count.
    int press(uint64_t timestampMs, const QPointF& pos);
    // The count of the press that this release ends.
    int release() const { return m_count; }

private:
    uint64_t m_lastPressMs = 0;
    QPointF m_lastPos;
    int m_count = 0;
};

} // namespace platform::ui
