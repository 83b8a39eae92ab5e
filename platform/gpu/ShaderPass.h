#pragma once
// One render pass of the pipeline: a fragment program composed from the shader resources
// (":/shaders/<name>.glsl") and drawn over a whole target frame with the full-frame vertex shader.
// Every program opens with pass.glsl: the input frame is the sampler "inputImage" (texture unit
// 0), the output "fragColor", and stored() rounds a colour as an RGBA8 frame holds it.
//
// The forms a pass takes (ShaderForm):
// - Whole: the resource is the rest of the program, main() included; it sees its output pixel as
//   gl_FragCoord.
// - Pixel: the resource is one function, vec4 filterPixel(vec4 colour), of the input's colour at
//   the output pixel; the pass draws it at the input's size.
// - StretchedPixel: the same function drawn straight at another size, through stretch.glsl: each
//   output pixel is what the stretch makes of the function's full-size RGBA8 result, without
//   drawing that result (the four texels it weighs are filtered and stored alike).
// - StretchedRows: the resource defines stretch.glsl's stretchRow itself (a pass that reads more
//   than its own pixel, written to be stretched).
// - Stretch: the input itself stretched (no resource).
// A stretched form draws over the output size it is rendered at; the uniform "stretchOutputSize"
// is set from it.
//
// Queue thread only (made, used and destroyed there, with the queue's context current).

#include "platform/gpu/GpuFrame.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;

namespace platform::gpu {

class ProcessingQueue;

// Uniform values by name: one to four floats each.
using UniformValues = std::map<QByteArray, std::vector<float>>;

enum class ShaderForm { Whole, Pixel, StretchedPixel, StretchedRows, Stretch };

class ShaderPass {
public:
    ShaderPass(ProcessingQueue& queue, ShaderForm form, QString shaderName = {});
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Renders input into a new frame of outputSize (from the pool), with the uniforms given;
    // names the shader does not declare are skipped. Null when the shader cannot be built or GL
    // fails (logged once).
    GpuFramePtr render(const GpuFrame& input, QSize outputSize, const UniformValues& uniforms);
    // Renders into a framebuffer the caller owns (0 is not allowed), over outputSize.
    bool renderInto(unsigned framebuffer, QSize outputSize, const GpuFrame& input,
                    const UniformValues& uniforms);

private:
    bool ensureProgram();
    bool isStretched() const;

    ProcessingQueue& m_queue;
    const ShaderForm m_form;
    const QString m_name;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    bool m_failed = false;
};

} // namespace platform::gpu
