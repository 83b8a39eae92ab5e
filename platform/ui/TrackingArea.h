#pragma once
// A tracking area: a rectangle of a view in which the pointer's entering, moving and leaving are
// reported to an owner. Adding one turns on the view's mouse
// tracking. With InVisibleRect the area follows the view's visible rectangle, whatever rect says.
// The owner receives nothing unless it answers the events (no operation of the application does,
// so the events take Qt's ordinary route).
//
// Ownership: the view owns its areas (child QObjects); the owner is not owned. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace platform::ui {

class TrackingArea : public QObject {
    Q_OBJECT
public:
    enum Option : unsigned {
        MouseEnteredAndExited = 0x01,
        MouseMoved = 0x02,
        CursorUpdate = 0x04,
        ActiveWhenFirstResponder = 0x10,
        ActiveInKeyWindow = 0x20,
        ActiveInActiveApp = 0x40,
        ActiveAlways = 0x80,
        AssumeInside = 0x100,
        InVisibleRect = 0x200,
        EnabledDuringMouseDrag = 0x400,
    };

    TrackingArea(const QRect& rect, unsigned options, QObject* owner);

    QRect rect() const { return m_rect; }
    unsigned options() const { return m_options; }
    QObject* owner() const { return m_owner; }

    // Adds the area to view (which takes it) and returns it.
    static TrackingArea* addTo(QWidget* view, TrackingArea* area);
    // The areas of a view, in the order they were added.
    static QList<TrackingArea*> trackingAreasOf(const QWidget* view);

private:
    QRect m_rect;
    unsigned m_options;
    QPointer<QObject> m_owner;
};

} // namespace platform::ui
