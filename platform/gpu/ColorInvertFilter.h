#pragma once
// Colour invert: R' = 1 - R, G' = 1 - G, B' = 1 - B, A' = A (resources/shaders/colorinvert.glsl).
// No settings.

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class ColorInvertFilter final : public FilterStage {
public:
    explicit ColorInvertFilter(ProcessingQueue& queue)
        : FilterStage(queue, {{QStringLiteral("colorinvert"), ShaderForm::Pixel}})
    {
    }
};

} // namespace platform::gpu
