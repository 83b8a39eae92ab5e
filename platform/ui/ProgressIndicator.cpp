/*
 * Draws a horizontal bar filled over a share of its width for a double value within a
 * minimum–maximum range. Each setter stores its value and asks for a repaint. paintEvent draws a
 * rounded track, then the filled part, whose width comes from fraction(). valueAtX maps a point
 * back to a value with the same range, and gives the minimum when the range is empty.
 */
#include "platform/ui/ProgressIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::ui {

ProgressIndicator::ProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    // Expands across, with a fixed height, so a layout stretches the bar sideways but keeps the
    // sizeHint height of 12.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressIndicator::setMinValue(double value)
{
    // Repaints even when the value is unchanged. The range is read only when used, so min may pass
    // max for a while; fraction() then gives 0 until max exceeds min again.
    m_minValue = value;
    update();
}

void ProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    update();
}

void ProgressIndicator::setDoubleValue(double value)
{
    // The playback tick sets the value ten times a second, also while nothing plays: an unchanged
    // value (bit for bit) draws nothing, so an idle window does no drawing.
    if (std::memcmp(&value, &m_doubleValue, sizeof value) == 0)
        return;
    m_doubleValue = value;
    update();
}

void ProgressIndicator::setFillColor(const QColor& color)
{
    if (m_fillColor == color)
        return;
    m_fillColor = color;
    update();
}

void ProgressIndicator::setTrackColor(const QColor& color)
{
    if (m_trackColor == color)
        return;
    m_trackColor = color;
    update();
}

double ProgressIndicator::fraction() const
{
    const double span = m_maxValue - m_minValue;
    // The negated test also catches a NaN span, so a range like min 0, max 0, or max below min,
    // gives 0 instead of a division by zero or a negative.
    if (!(span > 0.0) || !std::isfinite(span))
        return 0.0;
    const double f = (m_doubleValue - m_minValue) / span;
    // NaN here comes from a NaN value; infinite values are clamped by the next line to 0 or 1.
    if (std::isnan(f))
        return 0.0;
    // Example: min 0, max 200, value 50 gives 0.25; value 250 gives 1.
    return std::clamp(f, 0.0, 1.0);
}

double ProgressIndicator::valueAtX(double x) const
{
    const double span = m_maxValue - m_minValue;
    if (!(span > 0.0) || !std::isfinite(span) || width() <= 0)
        return m_minValue;
    // Example: width 200, range 0..100, x 50 gives 25; a point left of the bar gives the minimum,
    // right of it the maximum.
    const double f = std::clamp(x / double(width()), 0.0, 1.0);
    return m_minValue + f * span;
}

QSize ProgressIndicator::sizeHint() const
{
    return {200, 12};
}

void ProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is a 6-pixel strip centred vertically and inset half a pixel at the sides; at the
    // hint height of 12 it spans y 3 to 9.
    const QRectF track = QRectF(rect()).adjusted(0.5, height() / 2.0 - 3.0, -0.5, -(height() / 2.0 - 3.0));
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 3, 3);
    painter.fillPath(trackPath, m_trackColor);
    QRectF done = track;
    done.setWidth(track.width() * fraction());
    // A zero fraction draws no fill at all, so no sliver of rounded rectangle shows at the start.
    if (done.width() > 0) {
        QPainterPath donePath;
        donePath.addRoundedRect(done, 3, 3);
        painter.fillPath(donePath, m_fillColor);
    }
}

} // namespace platform::ui

namespace platform::ui {

void ProgressIndicator::mousePressEvent(QMouseEvent* event)
{
    // The press changes nothing else; the value moves only through the setters.
    event->accept();
}

} // namespace platform::ui
