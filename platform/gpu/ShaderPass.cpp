/*
 * Builds each pass's fragment program on first use by concatenating resource files and a tail
 * chosen by form. It then draws into a pooled or caller-owned framebuffer, with the input on
 * texture unit 0 and the caller's uniforms set. A build failure is latched in m_failed, so later
 * calls return at once without rebuilding or logging again.
 */
#include "platform/gpu/ShaderPass.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

namespace platform::gpu {

namespace {
// The ends of the composed programs: the input's own pixel through filterPixel at full size; and
// the rows a stretch weighs, filtered and stored as the filter's frame would hold them, or as
// they are.
constexpr char kPixelMain[] = R"(
void main()
{
    fragColor = filterPixel(texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0));
}
)";
// Each filtered texel is rounded by stored() as the filter's RGBA8 frame would hold it, so the
// stretch matches filtering first and stretching after; when x1 equals x0 the filter runs once.
constexpr char kFilteredRows[] = R"(
vec4 filteredTexel(int x, int row)
{
    return stored(filterPixel(texelFetch(inputImage, ivec2(x, row), 0)));
}

vec4 stretchRow(int row, int x0, int x1, float weight)
{
    vec4 left = filteredTexel(x0, row);
    return mix(left, x1 == x0 ? left : filteredTexel(x1, row), weight);
}
)";
constexpr char kPlainRows[] = R"(
vec4 stretchRow(int row, int x0, int x1, float weight)
{
    return mix(texelFetch(inputImage, ivec2(x0, row), 0), texelFetch(inputImage, ivec2(x1, row), 0), weight);
}
)";

bool readResource(const QString& name, QByteArray& into)
{
    QFile file(QStringLiteral(":/shaders/%1").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    into += file.readAll();
    // The newline keeps the next file from continuing this one's last line.
    into += '\n';
    return true;
}
} // namespace

ShaderPass::ShaderPass(ProcessingQueue& queue, ShaderForm form, QString shaderName)
    : m_queue(queue), m_form(form), m_name(std::move(shaderName))
{
}

ShaderPass::~ShaderPass() = default;

bool ShaderPass::isStretched() const
{
    return m_form == ShaderForm::StretchedPixel || m_form == ShaderForm::StretchedRows || m_form == ShaderForm::Stretch;
}

bool ShaderPass::ensureProgram()
{
    if (m_program)
        return true;
    if (m_failed || !m_queue.gl())
        return false;
    QByteArray source;
    // Order matters: pass.glsl first, stretch.glsl for stretched forms, then the named resource,
    // except for Stretch, which has none.
    bool read = readResource(QStringLiteral("pass.glsl"), source)
        && (!isStretched() || readResource(QStringLiteral("stretch.glsl"), source))
        && (m_form == ShaderForm::Stretch || readResource(m_name + QStringLiteral(".glsl"), source));
    // Whole and StretchedRows resources supply their own ending (main or stretchRow); the other
    // forms get one of the tails above.
    switch (m_form) {
    case ShaderForm::Whole:
    case ShaderForm::StretchedRows: break;
    case ShaderForm::Pixel: source += kPixelMain; break;
    case ShaderForm::StretchedPixel: source += kFilteredRows; break;
    case ShaderForm::Stretch: source += kPlainRows; break;
    }
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!read || !program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shaders/frame.vert"))
        || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, source) || !program->link()) {
        systemLog(platform::logGpu(), QStringLiteral("GPU shader %1 could not be built: %2")
                      .arg(m_name.isEmpty() ? QStringLiteral("stretch") : m_name, program->log()));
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
    // The output keeps the input's presentation time.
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
    // With blending off, the result replaces the target's pixels, alpha included.
    f->glDisable(GL_BLEND);
    m_program->bind();
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, input.texture);
    m_program->setUniformValue("inputImage", 0);
    if (isStretched())
        m_program->setUniformValue("stretchOutputSize", QSizeF(outputSize));
    for (const auto& [name, values] : uniforms) {
        const int location = m_program->uniformLocation(name.constData());
        // Names the program lacks give −1 and are skipped; one to four floats set a float up to a
        // vec4 uniform.
        if (location >= 0 && !values.empty() && values.size() <= 4)
            m_program->setUniformValueArray(location, values.data(), 1, int(values.size()));
    }
    m_queue.bindEmptyVertexArray();
    // Three vertices and no vertex data make one triangle, which the full-frame vertex shader
    // spreads over the target.
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_program->release();
    // Restores the default framebuffer binding.
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

} // namespace platform::gpu
