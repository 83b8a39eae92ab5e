#pragma once
// How well one colour reads on another, by the WCAG 2 definitions: relative luminance, contrast
// ratio (1:1 to 21:1; text wants 4.5:1, a control's shape 3:1), the colour that one colour laid
// over another gives, and the better of two text colours on a background. Any thread.

#include <QColor>

namespace platform::ui {

// Body text, and the shapes of controls (a progress fill, a button's glyph).
constexpr double textContrast = 4.5;
constexpr double shapeContrast = 3.0;

// The relative luminance of a colour's sRGB channels, 0 (black) to 1 (white); alpha is ignored.
double relativeLuminance(const QColor& color);
// The contrast ratio of two colours, at least 1, whichever is the lighter.
double contrastRatio(const QColor& a, const QColor& b);
// top laid over bottom with top's alpha (source over), bottom taken as opaque; an invalid top
// leaves bottom as it is.
QColor composedOver(const QColor& top, const QColor& bottom);
// Whichever of light and dark has the higher contrast on background.
QColor readableOn(const QColor& background, const QColor& light, const QColor& dark);

} // namespace platform::ui
