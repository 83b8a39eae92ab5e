#pragma once
// RGB gains: R' = R x red, G' = G x green, B' = B x blue, A' = A (resources/shaders/rgb.glsl).

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class RGBFilter final : public FilterStage {
public:
    explicit RGBFilter(ProcessingQueue& queue) : FilterStage(queue, {{QStringLiteral("rgb"), ShaderForm::Pixel}})
    {
        setRed(1.0);
        setGreen(1.0);
        setBlue(1.0);
    }
    void setRed(double red) { setSetting("red", {float(red)}); }
    void setGreen(double green) { setSetting("green", {float(green)}); }
    void setBlue(double blue) { setSetting("blue", {float(blue)}); }
};

} // namespace platform::gpu
