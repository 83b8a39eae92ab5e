#include "shell/FilterListView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPaintEvent>

FilterListView::FilterListView(QWidget* parent)
    : QWidget(parent)
{
}

double FilterListView::opacity() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

void FilterListView::paintEvent(QPaintEvent* event)
{
    drawRect(event->rect());
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}

void FilterListView::drawRect(const QRect&)
{
    m_backgroundColor = Qt::black;
    // The opacity of the whole view, children included, as the layer's opacity is.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    if (m_opacity->opacity() != double(0.7f))
        m_opacity->setOpacity(double(0.7f));
}
