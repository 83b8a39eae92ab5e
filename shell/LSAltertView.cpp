#include "shell/LSAltertView.h"

#include "platform/layout/Constraints.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

LSAltertView::LSAltertView(QWidget* parent)
    : QWidget(parent)
{
}

LSAltertView::LSAltertView(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(0, 0, 0, 0);
    setupUIWithTitle(title);
}

void LSAltertView::setupUIWithTitle(const QString& title)
{
    auto* label = new QLabel(this);
    m_label = label;
    label->setText(title);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Sizes in device-independent pixels, so the tip keeps its size on high-density screens.
    QFont font = label->font();
    font.setPixelSize(17);
    label->setFont(font);
    // Its own style, so that the window's style sheet does not recolour it.
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
}

void LSAltertView::setBackgroundColor(const QColor& colour)
{
    m_backgroundColor = colour;
    update();
}

void LSAltertView::paintEvent(QPaintEvent* event)
{
    // drawRect sets up the box's colours and corners; the box is then painted from them.
    drawRect(event->rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(box, m_backgroundColor);
}

void LSAltertView::drawRect(const QRect& rect)
{
    addLabelConstraint();
    m_cornerRadius = rect.height() / 2.0;
    m_backgroundColor = Qt::transparent;
}

void LSAltertView::addLabelConstraint()
{
    if (!m_label)
        return;
    platform::layout::makeConstraints(m_label, [this](platform::layout::ConstraintMaker& make) {
        make.edges().equalTo(this).insets(0, 20, 0, 20);
        make.centerY().equalTo(this).priorityHigh();
    });
}
