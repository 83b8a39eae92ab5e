/*
 * Counts each press from the one before it, reading the desktop's double-click interval and
 * distance anew on every press.
 */
#include "platform/ui/ClickCounter.h"

#include <QApplication>
#include <QStyleHints>

namespace platform::ui {

int ClickCounter::press(uint64_t timestampMs, const QPointF& pos)
{
    const uint64_t interval = uint64_t(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const double distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // An earlier timestamp starts again at 1 rather than wrapping the unsigned difference.
    const bool follows = m_count > 0 && timestampMs >= m_lastPressMs && timestampMs - m_lastPressMs <= interval
        && (pos - m_lastPos).manhattanLength() <= distance;
    m_count = follows ? m_count + 1 : 1;
    m_lastPressMs = timestampMs;
    m_lastPos = pos;
    return m_count;
}

} // namespace platform::ui
