/*
 * Stores window styling as dynamic properties on the window itself and turns them into Qt window
 * flags, so each getter reads back what its setter wrote. Both the style mask and the
 * hidden-button bits go through applyFlags, which rebuilds the flags from both each time either
 * changes; with no mask set, the mask reads as 0 and no title or button hints are added. The
 * transparent title bar is only recorded, and a hidden title empties the window title. Moving by
 * the background is done by a child BackgroundMover found by its object name: it watches every
 * application event for its window and starts a system move. isControl decides which presses it
 * leaves alone, reading the property that setMouseDownCanMoveWindow writes.
 */
#include "platform/ui/WindowAppearance.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform::ui {

namespace {

// The property names under which each setting is kept on the widget.
constexpr const char* styleMaskProperty = "velmoraStyleMask";
constexpr const char* transparentProperty = "velmoraTitlebarTransparent";
constexpr const char* titleHiddenProperty = "velmoraTitleHidden";
constexpr const char* hiddenButtonsProperty = "velmoraHiddenButtons";
constexpr const char* keepsDragsProperty = "velmoraKeepsMouseDrags";

// The flags are built from scratch: CustomizeWindowHint means only the hints added here appear.
// For example, Titled|Closable with Close hidden (bit 1) gives a title and system menu but no
// close button.
void applyFlags(QWidget* window)
{
    const unsigned mask = styleMask(window);
    const unsigned hidden = window->property(hiddenButtonsProperty).toUInt();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (mask & Titled)
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if ((mask & Closable) && !(hidden & (1u << int(WindowButton::Close))))
        flags |= Qt::WindowCloseButtonHint;
    if ((mask & Miniaturizable) && !(hidden & (1u << int(WindowButton::Miniaturize))))
        flags |= Qt::WindowMinimizeButtonHint;
    if ((mask & Resizable) && !(hidden & (1u << int(WindowButton::Zoom))))
        flags |= Qt::WindowMaximizeButtonHint;
    // setWindowFlags hides the window, so it is skipped when nothing changed, and a visible window
    // is shown again afterwards.
    if (flags == window->windowFlags())
        return;
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible)
        window->show();
}

bool isControl(QWidget* widget)
{
    // Walks from the pressed widget up to its window: any standard control on the way, or a widget
    // marked as keeping its drags, claims the press. It stops at the window, so an enclosing
    // window's widgets never count.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w)
            || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QOpenGLWidget*>(w)
            || w->property(keepsDragsProperty).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Watches the application's mouse events for one window: a drag that starts on its background
// becomes a system move.
class BackgroundMover : public QObject {
public:
    explicit BackgroundMover(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        // The object name is what setMovableByWindowBackground and isMovableByWindowBackground
        // search for. The filter goes on qApp because presses reach the child widget under the
        // pointer, not the window.
        setObjectName(QStringLiteral("velmoraBackgroundMover"));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Every event of the application passes here, so non-widgets and other windows leave at
        // once. Returning false never consumes an event.
        if (!widget || widget->window() != m_window)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Each press re-arms or disarms the mover: only a left press off a control arms it.
            m_armed = mouse->button() == Qt::LeftButton && !isControl(widget);
            m_pressAt = mouse->globalPosition();
        } else if (event->type() == QEvent::MouseMove && m_armed) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Small moves count as a click's jitter. With a drag distance of 10, a press at
            // (100,100) and a move to (104,105) gives 9 and nothing happens; a move to (106,105)
            // gives 11 and starts the move.
            if ((mouse->globalPosition() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed first, so the rest of this drag's moves do not start the system move
                // again.
                m_armed = false;
                // A window with no native handle yet does not move.
                if (QWindow* handle = m_window->windowHandle())
                    handle->startSystemMove();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_armed = false;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointF m_pressAt;
    bool m_armed = false;
};

} // namespace

void setStyleMask(QWidget* window, unsigned mask)
{
    window->setProperty(styleMaskProperty, mask);
    // The mask is stored first, because applyFlags reads it back through styleMask.
    applyFlags(window);
    if (mask & Resizable) {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // A window that is not resizable is pinned to its current size. Turning Resizable back on
        // resets the limits to 0 and QWIDGETSIZE_MAX, so any earlier minimum or maximum is lost.
        window->setFixedSize(window->size());
    }
}

unsigned styleMask(const QWidget* window)
{
    // A window never given a mask reads as 0.
    return window->property(styleMaskProperty).toUInt();
}

void setTitlebarAppearsTransparent(QWidget* window, bool transparent)
{
    window->setProperty(transparentProperty, transparent);
}

bool titlebarAppearsTransparent(const QWidget* window)
{
    return window->property(transparentProperty).toBool();
}

void setTitleVisibility(QWidget* window, TitleVisibility visibility)
{
    // Visible only clears the flag: a title emptied earlier stays empty until it is set again.
    window->setProperty(titleHiddenProperty, visibility == TitleVisibility::Hidden);
    // The title bar shows the window title: a hidden title is an empty one.
    if (visibility == TitleVisibility::Hidden)
        window->setWindowTitle(QString());
}

TitleVisibility titleVisibility(const QWidget* window)
{
    return window->property(titleHiddenProperty).toBool() ? TitleVisibility::Hidden : TitleVisibility::Visible;
}

void setMovableByWindowBackground(QWidget* window, bool movable)
{
    // Creating a mover parents it to the window. Deleting it also takes its filter off the
    // application.
    auto* mover = window->findChild<QObject*>(QStringLiteral("velmoraBackgroundMover"), Qt::FindDirectChildrenOnly);
    if (movable && !mover)
        new BackgroundMover(window);
    else if (!movable && mover)
        delete mover;
}

bool isMovableByWindowBackground(const QWidget* window)
{
    return window->findChild<QObject*>(QStringLiteral("velmoraBackgroundMover"), Qt::FindDirectChildrenOnly) != nullptr;
}

void setStandardWindowButtonHidden(QWidget* window, WindowButton button, bool hidden)
{
    unsigned bits = window->property(hiddenButtonsProperty).toUInt();
    // Each button is one bit by its enum value: Close 1, Miniaturize 2, Zoom 4.
    const unsigned bit = 1u << int(button);
    bits = hidden ? (bits | bit) : (bits & ~bit);
    window->setProperty(hiddenButtonsProperty, bits);
    applyFlags(window);
}

bool isStandardWindowButtonHidden(const QWidget* window, WindowButton button)
{
    return (window->property(hiddenButtonsProperty).toUInt() & (1u << int(button))) != 0;
}

void setFrame(QWidget* window, const QRect& frame)
{
    window->move(frame.topLeft());
    window->resize(frame.size());
}

void centerWindow(QWidget* window)
{
    // With no screen at all, the window is left where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window larger than the free area (a small screen, a large scale factor) is made to fit it,
    // as far as its minimum size allows; one that still does not fit keeps its top left corner on
    // the area. Centred at full size, its title bar and menus would lie above the screen, out of
    // the mouse's reach.
    const QSize decoration = window->frameGeometry().size() - window->geometry().size();
    // Room is the free area less the decoration, never below the minimum size. For example, an
    // area of 1280x800 with a 0x30 decoration gives 1280x770, so a 1400x900 window shrinks to
    // 1280x770.
    const QSize room = (area.size() - decoration).expandedTo(window->minimumSize());
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    QRect frame(QPoint(0, 0), window->size());
    frame.moveCenter(area.center());
    // When the window is still too large, its centred top or left falls outside the area and is
    // clamped to the area's edge.
    window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

void setMouseDownCanMoveWindow(QWidget* widget, bool canMove)
{
    // Stored inverted: the property marks widgets that keep their drags, and false reads the same
    // as unset.
    widget->setProperty(keepsDragsProperty, !canMove);
}

} // namespace platform::ui
