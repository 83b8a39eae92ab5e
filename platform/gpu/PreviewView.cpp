#include "platform/gpu/PreviewView.h"

#include "platform/log/Log.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace platform::gpu {

PreviewView::PreviewView(QWidget* parent) : QOpenGLWidget(parent)
{
    m_clock.start();
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, [this] { update(); });
}

PreviewView::~PreviewView()
{
    detachFromAllOutputs();
    // GL objects of the widget's context go with it; the frames go back to their queue.
    if (context()) {
        makeCurrent();
        releaseFence(std::exchange(m_pending, Handed{}).fence);
        m_program.reset();
        m_vertexArray.reset();
        context()->functions()->glDeleteTextures(1, &m_memoryTexture);
        doneCurrent();
    }
}

void PreviewView::newFrame(const GpuFramePtr& frame)
{
    if (!frame)
        return;
    // The processing queue's context is current here: fence its commands so that the widget's
    // context reads the finished texture.
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext() && !frame->inMemory()
        ? QOpenGLContext::currentContext()->extraFunctions() : nullptr;
    void* fence = nullptr;
    if (f) {
        fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        f->glFlush();
    }
    const double presentationSeconds = frame->presentationTime.isValid() ? frame->presentationTime.seconds() : 0.0;
    Handed previous;
    {
        std::lock_guard lock(m_handoverMutex);
        const double step = presentationSeconds - std::exchange(m_lastHandedSeconds, presentationSeconds);
        previous = std::exchange(m_pending, Handed{frame, fence, step});
    }
    if (previous.fence && f)
        f->glDeleteSync(static_cast<GLsync>(previous.fence));
    if (!m_updateQueued.exchange(true))
        QMetaObject::invokeMethod(this, [this] {
            m_updateQueued = false;
            frameWaiting();
        }, Qt::QueuedConnection);
}

void PreviewView::clear()
{
    Handed pending;
    {
        std::lock_guard lock(m_handoverMutex);
        pending = std::exchange(m_pending, Handed{});
    }
    if (pending.fence && context()) {
        makeCurrent();
        releaseFence(pending.fence);
        doneCurrent();
    }
    m_paceTimer.stop();
    m_shown.reset();
    update();
}

void PreviewView::frameWaiting()
{
    double step = 0;
    {
        std::lock_guard lock(m_handoverMutex);
        if (!m_pending.frame)
            return;   // a paint has taken it already
        step = m_pending.stepSeconds;
    }
    const QScreen* shownOn = screen();
    const double rate = shownOn ? shownOn->refreshRate() : 0.0;
    m_pacer.setRefreshInterval(rate >= 1.0 && rate <= 1000.0 ? 1.0 / rate : 1.0 / 60.0);
    const double now = nowSeconds();
    m_pacer.frameArrived(now, step);
    const double delay = m_pacer.delayBeforePaint(now);
    if (delay <= 0) {
        m_paceTimer.stop();
        update();
    } else if (!m_paceTimer.isActive()) {
        m_paceTimer.start(std::max(1, int(std::ceil(delay * 1000))));
    }   // else the frame waiting is painted when the timer fires
}

void PreviewView::releaseFence(void* fence)
{
    if (fence)
        context()->extraFunctions()->glDeleteSync(static_cast<GLsync>(fence));
}

QRect PreviewView::fittedRect(QSize frameSize, QSize viewSize)
{
    if (frameSize.isEmpty() || viewSize.isEmpty())
        return {};
    const double scale = std::min(double(viewSize.width()) / frameSize.width(),
                                  double(viewSize.height()) / frameSize.height());
    const int width = int(std::lround(frameSize.width() * scale));
    const int height = int(std::lround(frameSize.height() * scale));
    return QRect((viewSize.width() - width) / 2, (viewSize.height() - height) / 2, width, height);
}

void PreviewView::initializeGL()
{
    m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!m_program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shaders/screen.vert"))
        || !m_program->addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/shaders/scale.frag"))
        || !m_program->link()) {
        systemLog(platform::logGpu(), QStringLiteral("Preview view: shader could not be built: %1").arg(m_program->log()));
        m_program.reset();
    }
    m_vertexArray = std::make_unique<QOpenGLVertexArrayObject>();
    m_vertexArray->create();
    warmUpDrawing();
}

void PreviewView::warmUpDrawing()
{
    // A software renderer compiles a program's machine code at its first draw (some 20 ms at
    // 1080p here), which would otherwise delay the first frame of the first video. Draw once now
    // from a small texture made like the pool's frames (RGBA8, not a power of two, linear, clamped).
    if (!m_program)
        return;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    const uchar black[3 * 3 * 4] = {};
    GLuint texture = 0;
    f->glGenTextures(1, &texture);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glViewport(0, 0, 1, 1);
    m_program->bind();
    m_program->setUniformValue("inputImage", 0);
    m_vertexArray->bind();
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_vertexArray->release();
    m_program->release();
    f->glDeleteTextures(1, &texture);
    f->glFinish();
}

unsigned PreviewView::textureOf(const GpuFrame& frame, bool taken)
{
    if (!frame.inMemory())
        return frame.texture;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    if (!m_memoryTexture) {
        f->glGenTextures(1, &m_memoryTexture);
        f->glBindTexture(GL_TEXTURE_2D, m_memoryTexture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (!taken)
        return m_memoryTexture;   // a repaint of the frame already uploaded
    f->glBindTexture(GL_TEXTURE_2D, m_memoryTexture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(frame.image.bytesPerLine() / 4));
    if (m_memoryTextureSize != frame.size) {
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.size.width(), frame.size.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame.image.constBits());
        m_memoryTextureSize = frame.size;
    } else {
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.size.width(), frame.size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                           frame.image.constBits());
    }
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return m_memoryTexture;
}

void PreviewView::paintGL()
{
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    Handed taken;
    {
        std::lock_guard lock(m_handoverMutex);
        taken = std::exchange(m_pending, Handed{});
    }
    const bool fresh = bool(taken.frame);
    if (fresh) {
        if (taken.fence) {
            f->glWaitSync(static_cast<GLsync>(taken.fence), 0, GL_TIMEOUT_IGNORED);
            releaseFence(taken.fence);
        }
        m_shown = std::move(taken.frame);
        m_pacer.painted(nowSeconds());
    }
    const unsigned texture = m_shown ? textureOf(*m_shown, fresh) : 0;

    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!m_shown || !m_program)
        return;
    const QSize viewPixels = size() * devicePixelRatio();
    const QRect target = fittedRect(m_shown->shownSize(), viewPixels);
    if (target.isEmpty())
        return;
    // Viewport rows count from the bottom.
    f->glViewport(target.x(), viewPixels.height() - target.y() - target.height(), target.width(), target.height());
    m_program->bind();
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    m_program->setUniformValue("inputImage", 0);
    m_vertexArray->bind();
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_vertexArray->release();
    m_program->release();
    ++m_drawnFrames;
}

} // namespace platform::gpu
