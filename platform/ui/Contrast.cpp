/*
 * Computes sRGB relative luminance and the contrast ratio of two colours, blends one colour over
 * another by its alpha, and picks whichever of two colours contrasts more with a background.
 */
#include "platform/ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

double linearChannel(double srgb)
{
    // Undoes the sRGB transfer curve: a linear segment up to 0.04045, the 2.4 power above.
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 offsets keep the ratio finite: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composedOver(const QColor& top, const QColor& bottom)
{
    if (!top.isValid())
        return bottom;
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    const double a = t.alphaF();
    // The result is opaque: the bottom's own alpha is dropped.
    return QColor::fromRgbF(float(t.redF() * a + b.redF() * (1 - a)), float(t.greenF() * a + b.greenF() * (1 - a)),
                            float(t.blueF() * a + b.blueF() * (1 - a)));
}

QColor readableOn(const QColor& background, const QColor& light, const QColor& dark)
{
    // A tie goes to light.
    return contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark;
}

} // namespace platform::ui
