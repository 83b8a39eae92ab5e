#pragma once
// Monochrome tint: the luminance Y overlaid with the tint colour (2 Y t below Y = 0.5,
// 1 - 2 (1 - Y)(1 - t) from 0.5 on), blended with the pixel by the intensity
// (resources/shaders/monochrome.glsl).

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class MonochromeFilter final : public FilterStage {
public:
    explicit MonochromeFilter(ProcessingQueue& queue)
        : FilterStage(queue, {{QStringLiteral("monochrome"), ShaderForm::Pixel}})
    {
        setColor(0.6f, 0.45f, 0.3f);
        setIntensity(1.0f);
    }
    void setColor(float red, float green, float blue) { setSetting("color", {red, green, blue}); }
    void setIntensity(float intensity) { setSetting("intensity", {intensity}); }
};

} // namespace platform::gpu
