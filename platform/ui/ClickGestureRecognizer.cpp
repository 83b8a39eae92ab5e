/*
 * Recognises left clicks by filtering the view's events without consuming any: a left press arms
 * it, a move past the drag distance disarms it, and an armed left release inside the view records
 * the spot and calls the action.
 */
#include "platform/ui/ClickGestureRecognizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace platform::ui {

ClickGestureRecognizer::ClickGestureRecognizer(QWidget* view, Action action)
    : QObject(view)
    , m_action(std::move(action))
{
    view->installEventFilter(this);
}

QWidget* ClickGestureRecognizer::view() const
{
    // The constructor makes the view the parent, so this cast holds.
    return static_cast<QWidget*>(parent());
}

QList<ClickGestureRecognizer*> ClickGestureRecognizer::recognizersOf(const QWidget* view)
{
    return view->findChildren<ClickGestureRecognizer*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ClickGestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressAt = mouse->position();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Manhattan distance from the press: a move 3 right and 2 down counts as 5 against the
        // drag distance.
        if (m_pressed && (mouse->position() - m_pressAt).manhattanLength() > QApplication::startDragDistance())
            m_pressed = false;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasPressed = m_pressed;
        // Any release, of any button, disarms, so a later release never completes an earlier
        // press.
        m_pressed = false;
        if (wasPressed && mouse->button() == Qt::LeftButton && view()->rect().contains(mouse->position().toPoint())) {
            m_location = mouse->position();
            if (m_action)
                m_action(*this);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform::ui
