#pragma once
// A view's layer background colour, which a view gets without restyling itself: asking a view for a
// layer, then giving the layer a colour, which is painted under everything the view draws.
// A clear (transparent) colour paints nothing; an invalid one means no colour set.
// Keep styles that paint an opaque background off a view whose layer colour is to show.
//
// Ownership: the layer is a child object of its view. Main thread only.

#include <QColor>

class QWidget;

namespace platform::ui {

// Gives the view a layer (idempotent). Without one, setting a colour does nothing. A new layer
// takes its first colour from the view's "layerBackgroundColor" property when the interface
// definition gives one.
void setWantsLayer(QWidget* view, bool wants);
bool wantsLayer(const QWidget* view);
// Sets the layer's background colour and repaints; ignored for a view without a layer.
void setLayerBackgroundColor(QWidget* view, const QColor& color);
// The layer's colour; invalid for a view without a layer or without a colour.
QColor layerBackgroundColor(const QWidget* view);

} // namespace platform::ui
