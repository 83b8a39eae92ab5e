#pragma once
// Sketch, in two passes: the luminance into R, G and B (resources/shaders/luminance.glsl), then a
// Sobel magnitude over the eight neighbours of that luminance, one pixel away, shown as
// 1 - magnitude x edgeStrength with alpha 1 (resources/shaders/sketch.glsl). Uniform areas come out
// white, edges dark.

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class SketchFilter final : public FilterStage {
public:
    explicit SketchFilter(ProcessingQueue& queue)
        : FilterStage(queue, {{QStringLiteral("luminance"), ShaderForm::Pixel}, {QStringLiteral("sketch")}})
    {
        setEdgeStrength(1.0f);
    }
    void setEdgeStrength(float edgeStrength) { setSetting("edgeStrength", {edgeStrength}); }
};

} // namespace platform::gpu
