#include "platform/gpu/ShaderPass.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

namespace platform::gpu {

ShaderPass::ShaderPass(ProcessingQueue& queue, QString fragmentShaderName, QString vertexShaderName)
    : m_queue(queue), m_fragmentName(std::move(fragmentShaderName)), m_vertexName(std::move(vertexShaderName))
{
}

ShaderPass::~ShaderPass() = default;

std::unique_ptr<ShaderPass> ShaderPass::stretched(ProcessingQueue& queue, QString fragmentShaderName)
{
    auto pass = std::make_unique<ShaderPass>(queue, std::move(fragmentShaderName));
    pass->m_stretched = true;
    return pass;
}

bool ShaderPass::addStretchedFragmentShader(QOpenGLShaderProgram& program, const QString& path)
{
    static const QByteArray ownPixel = "texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0)";
    static const QByteArray entry = "void main()";
    QFile file(path), tail(QStringLiteral(":/shaders/stretchtaps.frag"));
    if (!file.open(QIODevice::ReadOnly) || !tail.open(QIODevice::ReadOnly))
        return false;
    QByteArray source = file.readAll();
    const qsizetype versionEnd = source.indexOf('\n');
    // Every read of the input must be the one at the shader's own pixel.
    if (!source.startsWith("#version") || source.count(ownPixel) != 1 || source.count("inputImage") != 2
        || source.count(entry) != 1) {
        systemLog(QStringLiteral("GPU shader %1 reads more than its own pixel; it cannot be drawn stretched")
                      .arg(path));
        return false;
    }
    source.replace(ownPixel, "texelFetch(inputImage, stretchTap, 0)");
    source.replace(entry, "void filterMain()");
    source.insert(versionEnd + 1, "uniform vec2 stretchOutputSize;\nivec2 stretchTap;\n");
    source += '\n' + tail.readAll();
    return program.addShaderFromSourceCode(QOpenGLShader::Fragment, source);
}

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
        || !(m_stretched ? addStretchedFragmentShader(*program, fragmentPath)
                         : program->addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentPath))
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
