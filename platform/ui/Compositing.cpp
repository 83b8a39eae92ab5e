/*
 * Decides compositing from Qt's platform name, asking the X11 helpers on xcb; translucency and
 * blur requests build on that answer, and the monitor starts from the answer now and, on X11,
 * follows the compositing-manager watch.
 */
#include "platform/ui/Compositing.h"

#include "platform/ui/CompositingX11.h"

#include <QGuiApplication>
#include <QWidget>

namespace platform::ui {

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

bool windowSystemComposites()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return x11::compositingManagerRunning();
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa")
        || platform == QLatin1String("windows");
}

bool makeTranslucentWhereComposited(QWidget* window)
{
    if (!window || !window->isWindow() || window->internalWinId() || !windowSystemComposites())
        return false;
    window->setAttribute(Qt::WA_TranslucentBackground);
    return true;
}

void setBlurBehindRegion(QWidget* window, const QRegion& region)
{
    if (!window || !window->isWindow() || !window->internalWinId() || !onX11())
        return;
    const qreal ratio = window->devicePixelRatioF();
    QList<QRect> rects;
    for (const QRect& r : region) {
        // Logical to device pixels: at ratio 1.5 the rectangle at 10,10 sized 20 by 20 becomes
        // 15,15 sized 30 by 30; toAlignedRect rounds fractional edges outward.
        const QRectF scaled(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
        rects << scaled.toAlignedRect();
    }
    x11::setBlurBehindRects(window->internalWinId(), rects);
}

CompositingMonitor::CompositingMonitor(QObject* parent)
    : QObject(parent)
    , m_active(windowSystemComposites())
{
    if (onX11())
        m_watch = x11::watchCompositingManager([this](bool running) { setActive(running); });
}

CompositingMonitor::~CompositingMonitor() = default;

void CompositingMonitor::setActive(bool active)
{
    // Emits only on a real change, so repeated notices of the same state stay silent.
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged(active);
}

} // namespace platform::ui
