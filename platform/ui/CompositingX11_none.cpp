/*
 * Answers no compositor, gives no watch and sets no blur, for builds without X11.
 */
#include "platform/ui/CompositingX11.h"

namespace platform::ui::x11 {

bool compositingManagerRunning()
{
    return false;
}

std::unique_ptr<QObject> watchCompositingManager(std::function<void(bool)>)
{
    return nullptr;
}

void setBlurBehindRects(quintptr, const QList<QRect>&)
{
}

} // namespace platform::ui::x11
