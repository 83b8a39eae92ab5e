#include "shell/FilterListView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

namespace {
constexpr float layerOpacity = 0.7f;
}

FilterListView::FilterListView(QWidget* parent)
    : QWidget(parent)
{
}

QColor FilterListView::contentColor(const QColor& color)
{
    QColor shown = color;
    shown.setAlphaF(color.alphaF() * layerOpacity);
    return shown;
}

void FilterListView::paintEvent(QPaintEvent* event)
{
    drawRect(event->rect());
    // The backdrop shows only where nothing the list holds covers it, as under an opaque layer
    // made translucent as a whole.
    QRegion backdrop(rect());
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            backdrop -= child->geometry();
    QColor colour = m_backgroundColor;
    colour.setAlphaF(colour.alphaF() * m_opacity);
    QPainter painter(this);
    painter.setClipRegion(backdrop);
    painter.fillRect(rect(), colour);
}

void FilterListView::drawRect(const QRect&)
{
    m_backgroundColor = Qt::black;
    m_opacity = double(layerOpacity);
}
