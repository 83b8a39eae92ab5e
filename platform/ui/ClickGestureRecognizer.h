#pragma once
// A click recogniser on a view: a press and release of the left button inside the view, without a
// drag in between, calls the action with the recogniser (whose locationInView() is where the click
// was). The view keeps handling its own events; the recogniser only watches them.
//
// Ownership: a child QObject of the view it watches (it goes with the view). Main thread only.

#include <QObject>
#include <QPointF>
#include <functional>

class QWidget;

namespace platform::ui {

class ClickGestureRecognizer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(ClickGestureRecognizer&)>;

    ClickGestureRecognizer(QWidget* view, Action action);

    QWidget* view() const;
    // Where the last recognised click was, in the view's own coordinates.
    QPointF locationInView() const { return m_location; }

    // The recognisers on a view, in the order they were added.
    static QList<ClickGestureRecognizer*> recognizersOf(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Action m_action;
    QPointF m_pressAt;
    QPointF m_location;
    bool m_pressed = false;
};

} // namespace platform::ui
