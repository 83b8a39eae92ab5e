#pragma once
// The X11 side of Compositing.h, used only while the application runs on the xcb platform. Builds
// without X11 compile CompositingX11_none.cpp instead, which answers "no compositor" and asks for
// nothing. Main thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

namespace platform::ui::x11 {

// Whether the compositing-manager selection of the application's screen has an owner.
bool compositingManagerRunning();

// Calls changed(running) on the main thread whenever that selection changes hands, for as long as
// the returned object lives. Null where it cannot be watched.
std::unique_ptr<QObject> watchCompositingManager(std::function<void(bool running)> changed);

// Sets (rects not empty) or deletes (empty) the blur-behind property of the native window, rects
// in its device pixels.
void setBlurBehindRects(quintptr nativeWindow, const QList<QRect>& rects);

} // namespace platform::ui::x11
