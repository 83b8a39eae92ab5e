/*
 * Keeps a view's layer as a direct child object with a fixed object name, found again by that
 * name. The layer filters the view's events and fills the view's rect with its colour on each
 * paint event. Deleting the child removes it and its filter together.
 */
#include "platform/ui/Layer.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace platform::ui {

namespace {

// Paints the colour when its view is about to paint itself.
class ViewLayer : public QObject {
public:
    explicit ViewLayer(QWidget* view)
        : QObject(view)
    {
        setObjectName(QStringLiteral("velmoraLayer"));
        view->installEventFilter(this);
    }
    QColor color;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets the paint event go on to the view, whose own painting then lands
        // over this fill.
        if (event->type() == QEvent::Paint && color.isValid() && color.alpha() > 0) {
            auto* view = static_cast<QWidget*>(watched);
            QPainter painter(view);
            painter.fillRect(view->rect(), color);
        }
        return false;
    }
};

ViewLayer* layerOf(const QWidget* view)
{
    return view ? view->findChild<ViewLayer*>(QStringLiteral("velmoraLayer"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void setWantsLayer(QWidget* view, bool wants)
{
    if (!view)
        return;
    ViewLayer* layer = layerOf(view);
    if (wants && !layer) {
        layer = new ViewLayer(view);
        // A missing property, or one not holding a colour, gives an invalid QColor, which paints
        // nothing.
        layer->color = view->property("layerBackgroundColor").value<QColor>();
        view->update();
    }
    else if (!wants && layer) {
        delete layer;
        view->update();
    }
}

bool wantsLayer(const QWidget* view)
{
    return layerOf(view) != nullptr;
}

void setLayerBackgroundColor(QWidget* view, const QColor& color)
{
    if (ViewLayer* layer = layerOf(view)) {
        layer->color = color;
        view->update();
    }
}

QColor layerBackgroundColor(const QWidget* view)
{
    ViewLayer* layer = layerOf(view);
    return layer ? layer->color : QColor();
}

} // namespace platform::ui
