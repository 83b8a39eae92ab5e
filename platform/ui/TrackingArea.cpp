/*
 * Keeps an area's rect, options and owner; the view holds its areas as direct QObject children,
 * which is how trackingAreasOf lists them back.
 */
#include "platform/ui/TrackingArea.h"

#include <QWidget>

namespace platform::ui {

TrackingArea::TrackingArea(const QRect& rect, unsigned options, QObject* owner)
    : m_rect(rect)
    , m_options(options)
    , m_owner(owner)
{
}

TrackingArea* TrackingArea::addTo(QWidget* view, TrackingArea* area)
{
    area->setParent(view);
    // Mouse tracking is only ever turned on here, never turned off.
    if (area->m_options & (MouseMoved | MouseEnteredAndExited))
        view->setMouseTracking(true);
    return area;
}

QList<TrackingArea*> TrackingArea::trackingAreasOf(const QWidget* view)
{
    return view->findChildren<TrackingArea*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace platform::ui
