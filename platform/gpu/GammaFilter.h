#pragma once
// Gamma: R' = R^gamma, G' = G^gamma, B' = B^gamma, A' = A (resources/shaders/gamma.glsl).

#include "platform/gpu/FilterStage.h"

namespace platform::gpu {

class GammaFilter final : public FilterStage {
public:
    explicit GammaFilter(ProcessingQueue& queue) : FilterStage(queue, {{QStringLiteral("gamma"), ShaderForm::Pixel}})
    {
        setGamma(1.0f);
    }
    void setGamma(float gamma) { setSetting("gamma", {gamma}); }
};

} // namespace platform::gpu
