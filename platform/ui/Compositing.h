#pragma once
// Whether the window system composites windows, so that a translucent window shows what lies
// behind it, and asking the compositor to blur what lies behind part of a window.
// - X11: a compositing manager runs while the _NET_WM_CM_S<screen> selection has an owner; the
//   owner is watched (XFixes), so a compositor started or stopped while the application runs is
//   seen. Blur is asked for with the _KDE_NET_WM_BLUR_BEHIND_REGION property on the native window
//   (read by KWin; picom and others blur behind translucent windows by their own settings).
// - Wayland, macOS and Windows always composite; Qt offers no public way to ask them for blur, so
//   there a translucent window shows the desktop through its tint unblurred.
// - Every other platform (offscreen, framebuffers) draws straight to the screen: no compositing.
// Main thread only.

#include <QObject>
#include <QRegion>
#include <memory>

class QWidget;

namespace platform::ui {

// Asks the window system now. Cheap enough for a one-off question (one round trip on X11).
bool windowSystemComposites();

// Makes window (a top-level whose native window is not created yet) translucent if the window
// system composites now: its background is then not painted, and what its widgets leave clear
// shows what lies behind it. Answers whether it did. A window already created is left as it is:
// the translucency of a native window is fixed when it is created.
bool makeTranslucentWhereComposited(QWidget* window);

// Asks the compositor to blur what lies behind region (in window's own coordinates) of the
// top-level window; an empty region withdraws the request. Nothing happens for a window whose
// native window is not created yet, or where there is no way to ask.
void setBlurBehindRegion(QWidget* window, const QRegion& region);

// Follows whether the window system composites: activeChanged when a compositor starts or stops.
class CompositingMonitor : public QObject {
    Q_OBJECT
public:
    explicit CompositingMonitor(QObject* parent = nullptr);
    ~CompositingMonitor() override;

    bool isActive() const { return m_active; }

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void setActive(bool active);

    bool m_active = false;
    std::unique_ptr<QObject> m_watch;
};

} // namespace platform::ui
