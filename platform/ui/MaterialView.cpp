#include "platform/ui/MaterialView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace platform::ui {

MaterialView::MaterialView(QWidget* parent)
    : QWidget(parent)
    , m_compositing(new CompositingMonitor(this))
{
    // Behind everything: the content above it takes the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The blur request stays on the window whoever composites; the painting follows the compositor.
    connect(m_compositing, &CompositingMonitor::activeChanged, this, qOverload<>(&QWidget::update));
}

void MaterialView::setBlendingMode(qint64 mode)
{
    if (m_blendingMode == mode)
        return;
    m_blendingMode = mode;
    updateBlurBehind();
    update();
}

bool MaterialView::isTranslucent() const
{
    return m_blendingMode == BlendingModeBehindWindow && window()->testAttribute(Qt::WA_TranslucentBackground)
        && m_compositing->isActive();
}

void MaterialView::setMaterial(qint64 material)
{
    if (m_material == material)
        return;
    m_material = material;
    update();
}

QColor MaterialView::tintColor(qint64 material)
{
    switch (material) {
    case MaterialMediumLight:
        return QColor(0xd4, 0xd6, 0xda);
    case MaterialLight:
        return QColor(0xec, 0xec, 0xee);
    case MaterialUltraDark:
        return QColor(0x0c, 0x0c, 0x0e);
    case MaterialDark:
    default:
        return QColor(0x2e, 0x30, 0x34);
    }
}

QColor MaterialView::translucentTintColor(qint64 material)
{
    // Opaque enough that an unblurred desktop behind (a compositor that does not blur) stays quiet
    // under the tint; the darkest material lets the least through.
    QColor tint = tintColor(material);
    tint.setAlphaF(material == MaterialUltraDark ? 0.86f : 0.76f);
    return tint;
}

bool MaterialView::isLightMaterial(qint64 material)
{
    return material == MaterialLight || material == MaterialMediumLight;
}

void MaterialView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor tint = isTranslucent() ? translucentTintColor(m_material) : tintColor(m_material);
    // A faint fall of light from the top, as frosted glass shows it; the tint stays the tint.
    QLinearGradient sheen(0, 0, 0, height());
    sheen.setColorAt(0.0, tint.lighter(108));
    sheen.setColorAt(1.0, tint);
    painter.fillRect(rect(), sheen);
}

bool MaterialView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ParentChange:
        updateBlurBehind();
        break;
    default:
        break;
    }
    return handled;
}

void MaterialView::updateBlurBehind()
{
    QWidget* top = window();
    if (top == this || !top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    const bool wanted = isVisible() && m_blendingMode == BlendingModeBehindWindow;
    setBlurBehindRegion(top, wanted ? QRegion(QRect(mapTo(top, QPoint(0, 0)), size())) : QRegion());
}

} // namespace platform::ui
