#include "platform/gpu/ShaderPass.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/ui/Log.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

namespace platform::gpu {

ShaderPass::ShaderPass(ProcessingQueue& queue, QString fragmentShaderName, QString vertexShaderName)
    : m_queue(queue), m_fragmentName(std::move(fragmentShaderName)), m_vertexName(std::move(vertexShaderName))
{
}

ShaderPass::~ShaderPass() = default;

bool ShaderPass::ensureProgram()
{
    if (m_program)
        return true;
    if (m_failed || !m_queue.gl())
        return false;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const QString vertexPath = QStringLiteral(":/shaders/%1.vert").arg(m_vertexName);
    const QString fragmentPath = QStringLiteral(":/shaders/%1.frag").arg(m_fragmentName);
    if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, vertexPath)
        || !program->addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentPath)
        || !program->link()) {
        systemLog(QStringLiteral("GPU shader %1 could not be built: %2").arg(fragmentPath, program->log()));
        m_failed = true;
        return false;
    }
    m_program = std::move(program);
    return true;
}

GpuFramePtr ShaderPass::render(const GpuFrame& input, QSize outputSize, const UniformValues& uniforms)
{
    FramePool* pool = m_queue.framePool();
    if (!pool || !ensureProgram())
        return nullptr;
    GpuFramePtr output = pool->acquire(outputSize);
    if (!output || !renderInto(output->framebuffer, outputSize, input, uniforms))
        return nullptr;
    output->presentationTime = input.presentationTime;
    return output;
}

bool ShaderPass::renderInto(unsigned framebuffer, QSize outputSize, const GpuFrame& input,
                            const UniformValues& uniforms)
{
    QOpenGLExtraFunctions* f = m_queue.gl();
    if (!f || !ensureProgram())
        return false;
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glViewport(0, 0, outputSize.width(), outputSize.height());
    f->glDisable(GL_BLEND);
    m_program->bind();
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, input.texture);
    m_program->setUniformValue("inputImage", 0);
    for (const auto& [name, values] : uniforms) {
        const int location = m_program->uniformLocation(name.constData());
        if (location >= 0 && !values.empty() && values.size() <= 4)
            m_program->setUniformValueArray(location, values.data(), 1, int(values.size()));
    }
    m_queue.bindEmptyVertexArray();
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_program->release();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

} // namespace platform::gpu
