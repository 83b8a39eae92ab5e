#pragma once
// One render pass of the pipeline: a fragment shader from the resources (":/shaders/<name>.frag")
// drawn over a whole target frame with the shared full-frame vertex shader. The input frame is
// bound to the sampler "inputImage" on texture unit 0; the shader sees its output pixel as
// gl_FragCoord and the input's texture coordinate as "textureCoordinate".
//
// A stretched pass draws a shader that reads the input only at its own pixel
// (texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0)) straight at another size: each output pixel
// is what stretch.frag would make of the shader's full-size RGBA8 result, without drawing that
// result (the four texels it weighs are filtered, rounded to 8 bits and weighed alike). A shader
// that reads the input otherwise cannot be built stretched (logged; render returns null). Its
// uniform "stretchOutputSize" must be given the output size.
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

class ShaderPass {
public:
    ShaderPass(ProcessingQueue& queue, QString fragmentShaderName,
               QString vertexShaderName = QStringLiteral("frame"));
    static std::unique_ptr<ShaderPass> stretched(ProcessingQueue& queue, QString fragmentShaderName);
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
    bool addStretchedFragmentShader(QOpenGLShaderProgram& program, const QString& path);

    ProcessingQueue& m_queue;
    QString m_fragmentName;
    QString m_vertexName;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    bool m_stretched = false;
    bool m_failed = false;
};

} // namespace platform::gpu
