#pragma once
// Grayscale: R' = G' = B' = Y = 0.2125 R + 0.7154 G + 0.0721 B, A' = A
// (resources/shaders/luminance.glsl). No settings.

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class GrayscaleFilter final : public FilterStage {
public:
    explicit GrayscaleFilter(ProcessingQueue& queue)
        : FilterStage(queue, {{QStringLiteral("luminance"), ShaderForm::Pixel}})
    {
    }
};

} // namespace platform::gpu
