#include "platform/ui/MaterialView.h"

#include <QLinearGradient>
#include <QPainter>

namespace platform::ui {

MaterialView::MaterialView(QWidget* parent)
    : QWidget(parent)
{
    // Behind everything: the content above it takes the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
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

bool MaterialView::isLightMaterial(qint64 material)
{
    return material == MaterialLight || material == MaterialMediumLight;
}

void MaterialView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor tint = tintColor(m_material);
    // A faint fall of light from the top, as frosted glass shows it; the tint stays the tint.
    QLinearGradient sheen(0, 0, 0, height());
    sheen.setColorAt(0.0, tint.lighter(108));
    sheen.setColorAt(1.0, tint);
    painter.fillRect(rect(), sheen);
}

} // namespace platform::ui
