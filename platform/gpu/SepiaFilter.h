#pragma once
// Sepia: the sepia colour matrix blended with the pixel by the intensity
// (resources/shaders/sepia.glsl).

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class SepiaFilter final : public FilterStage {
public:
    explicit SepiaFilter(ProcessingQueue& queue) : FilterStage(queue, {{QStringLiteral("sepia"), ShaderForm::Pixel}})
    {
        setIntensity(1.0f);
    }
    void setIntensity(float intensity) { setSetting("intensity", {intensity}); }
};

} // namespace platform::gpu
