#pragma once
// The skin panel and the protocol through which it reports. The panel's smallest form for now:
// the popover field and the adoption can be declared; the panel comes with the skin.

#include <QColor>

class ColorPanelViewController;

class ColorPanelViewControllerDelegate {
public:
    virtual ~ColorPanelViewControllerDelegate() = default;
    // The panel and the clicked button's colour; an invalid colour for a material button.
    virtual void colorPanelChangeColorWithButtonColor(ColorPanelViewController* panel, const QColor& color) = 0;
};

class ColorPanelViewController {
public:
    ColorPanelViewController() = default;
};
