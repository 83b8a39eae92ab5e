#pragma once
// Window styling as a style mask and title-bar settings, realised with Qt window flags where the
// window system allows it. The style mask and the title-bar settings are recorded on the window
// (so they can be read back whatever the window system did with them):
// - Titled, Closable, Miniaturizable and Resizable map to Qt's title, close, minimise and maximise
//   hints (a window that is not resizable gets a fixed size).
// - FullSizeContentView and a transparent title bar need a window system that draws the content
//   under its title bar; X11 and Wayland decorations do not, so they are recorded and the native
//   title bar stays.
// - A hidden title leaves the title bar's text empty; the window title itself is kept.
// - A window movable by its background starts a system move when the user drags a part of it that
//   is no control (buttons, sliders, text fields, views that say so, such as the preview,
//   keep their drags).
// - The standard buttons (close, minimise, zoom) are hidden by dropping their hints.
// Main thread only. Changing flags of a visible window shows it again, as Qt requires.

#include <QRect>

class QWidget;

namespace platform::ui {

enum WindowStyleMask : unsigned {
    Titled = 1u << 0,
    Closable = 1u << 1,
    Miniaturizable = 1u << 2,
    Resizable = 1u << 3,
    FullSizeContentView = 1u << 15,
};

enum class TitleVisibility { Visible = 0, Hidden = 1 };
enum class WindowButton { Close = 0, Miniaturize = 1, Zoom = 2 };

void setStyleMask(QWidget* window, unsigned mask);
unsigned styleMask(const QWidget* window);

void setTitlebarAppearsTransparent(QWidget* window, bool transparent);
bool titlebarAppearsTransparent(const QWidget* window);

void setTitleVisibility(QWidget* window, TitleVisibility visibility);
TitleVisibility titleVisibility(const QWidget* window);

void setMovableByWindowBackground(QWidget* window, bool movable);
bool isMovableByWindowBackground(const QWidget* window);

// A view that is no standard control but keeps the drags that start on it (a picture view) says
// so here: a window movable by its background then stays put for them.
void setMouseDownCanMoveWindow(QWidget* widget, bool canMove);

void setStandardWindowButtonHidden(QWidget* window, WindowButton button, bool hidden);
bool isStandardWindowButtonHidden(const QWidget* window, WindowButton button);

// The window's frame: its position and the size of its content (no frame is drawn around it
// by us; the window system may add one).
void setFrame(QWidget* window, const QRect& frame);
// Centres the window on the available area of its screen (the primary screen when it has none),
// first made to fit that area when it is larger.
void centerWindow(QWidget* window);

} // namespace platform::ui
