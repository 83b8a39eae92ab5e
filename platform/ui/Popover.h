#pragma once
// A popover: a panel shown beside a view of a window (its positioning view), in a borderless window
// of its own whose arrow points at that view. The panel is a content view controller (any QObject)
// with its view; the view is shown at the popover's content size.
//
// Placement: the arrow's tip lies on the middle of the chosen edge of the positioning rect, and the
// panel is centred on it along that edge, kept inside the screen. The preferred edge is taken when
// the panel fits on that side on the screen, otherwise the opposite one. The popover follows its
// window when the window moves or resizes, and closes when the window or the positioning view goes.
//
// Behaviour (who else closes it, besides performClose and close):
//   ApplicationDefined  nobody.
//   Transient           a press anywhere in the application outside the popover, the application
//                       losing focus, or Escape.
//   Semitransient       a press elsewhere in the positioning view's window, or Escape. Presses in
//                       other windows leave it shown. A press on the positioning view itself is
//                       left to that view: a button that toggles the popover closes it through its
//                       own action instead of closing it on the press and opening it on the release.
//
// Ownership: the popover owns its window, its content view controller and (through the window) the
// content view. The controller is released before the window, so that nothing the view emits
// while it is torn down reaches a controller that is gone. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>

class QWidget;

namespace platform::ui {

class PopoverWindow;

class Popover : public QObject {
    Q_OBJECT
public:
    enum class Behavior { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };

    Popover();
    ~Popover() override;

    Behavior behavior() const { return m_behavior; }
    void setBehavior(Behavior behavior) { m_behavior = behavior; }

    // The size of the content view, in points; the arrow and the rim lie outside it.
    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize& size);

    // Takes the controller and puts its view into the popover (replacing any earlier content).
    void setContentViewController(std::unique_ptr<QObject> controller, QWidget* view);
    QObject* contentViewController() const { return m_contentViewController.get(); }
    QWidget* contentView() const { return m_contentView; }

    bool isShown() const;
    // Shows the popover at rect (in positioningView's own coordinates) on preferredEdge of it; a
    // shown popover moves there. Without a positioning view or content it does nothing.
    void showRelativeToRect(const QRect& rect, QWidget* positioningView, Qt::Edge preferredEdge);
    // Closes the popover if it is shown; a popover already closed stays as it is (sender not read).
    void performClose(QObject* sender);
    void close();

    // Where the popover was last shown, and the edge it stands on now.
    QWidget* positioningView() const { return m_positioningView; }
    QRect positioningRect() const { return m_positioningRect; }
    Qt::Edge preferredEdge() const { return m_preferredEdge; }
    Qt::Edge shownEdge() const { return m_shownEdge; }
    // The popover's own window (content, rim and arrow), for placement checks and pictures.
    QWidget* window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    bool closesOnPressAt(QWidget* widget) const;

    Behavior m_behavior = Behavior::ApplicationDefined;
    QSize m_contentSize;
    // Declared before the window: released after the controller.
    std::unique_ptr<PopoverWindow> m_window;
    std::unique_ptr<QObject> m_contentViewController;
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_positioningView;
    QPointer<QWidget> m_anchorWindow;
    QRect m_positioningRect;
    Qt::Edge m_preferredEdge = Qt::BottomEdge;
    Qt::Edge m_shownEdge = Qt::BottomEdge;
};

} // namespace platform::ui
