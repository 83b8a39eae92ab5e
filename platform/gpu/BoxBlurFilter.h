#pragma once
// Box blur of radius 4, in two passes (vertical, then horizontal) of the same nine-tap kernel
// (resources/shaders/boxblur.glsl); together they average a 9 x 9 square, the edge pixels
// repeated beyond the border. The radius stays 4 pixels whatever the frame size. No settings.

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class BoxBlurFilter final : public FilterStage {
public:
    explicit BoxBlurFilter(ProcessingQueue& queue)
        : FilterStage(queue, {{QStringLiteral("boxblur"), ShaderForm::Whole, {{"direction", {0.0f, 1.0f}}}},
                              {QStringLiteral("boxblur"), ShaderForm::Whole, {{"direction", {1.0f, 0.0f}}},
                               QStringLiteral("boxblurrows")}})
    {
    }
};

} // namespace platform::gpu
