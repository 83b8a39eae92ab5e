#include "shell/LSAltertView.h"

#include "platform/layout/Constraints.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

namespace {

// Draws its widget over a copy of it turned white and spread a few pixels every way: a solid rim
// round each glyph (a blurred shadow fades too much at a few pixels to carry small text).
class TextRim : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.adjusted(-kWidth, -kWidth, kWidth, kWidth);
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        QImage rim = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&rim);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(rim.rect(), Qt::white);
        }
        for (int dy = -kWidth; dy <= kWidth; ++dy)
            for (int dx = -kWidth; dx <= kWidth; ++dx)
                if (dx * dx + dy * dy <= kWidth * kWidth)
                    painter->drawImage(offset + QPoint(dx, dy), rim);
        painter->drawPixmap(offset, source);
    }

private:
    static constexpr int kWidth = 2;
};

} // namespace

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
    // The box is clear and the tip stands over the picture: a white rim keeps the black text
    // readable over a dark frame as well as a light one.
    label->setGraphicsEffect(new TextRim(label));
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
