#include "platform/gpu/PreviewView.h"

#include "platform/log/Log.h"
#include "platform/ui/WindowAppearance.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::gpu {

// The OpenGL child: draws the frame shown from its texture (a frame in memory through a texture of
// its own) over the whole view.
class PreviewView::Surface final : public QOpenGLWidget {
public:
    explicit Surface(PreviewView& view) : QOpenGLWidget(&view), m_view(view)
    {
        // Clicks and drags belong to the view, as when it draws by itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ~Surface() override
    {
        // GL objects of the widget's context go with it.
        if (!context())
            return;
        makeCurrent();
        m_program.reset();
        m_vertexArray.reset();
        context()->functions()->glDeleteTextures(1, &m_memoryTexture);
        doneCurrent();
    }

    // Outside a paint: deletes a fence of the processing queue's context (shared with this one).
    void releaseFence(void* fence)
    {
        if (!fence || !context())
            return;
        makeCurrent();
        context()->extraFunctions()->glDeleteSync(static_cast<GLsync>(fence));
        doneCurrent();
    }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void warmUpDrawing();
    unsigned textureOf(const GpuFrame& frame, bool taken);   // context current

    PreviewView& m_view;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLVertexArrayObject> m_vertexArray;
    unsigned m_memoryTexture = 0;   // frames in memory are uploaded into this
    QSize m_memoryTextureSize;
};

void PreviewView::Surface::initializeGL()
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

void PreviewView::Surface::warmUpDrawing()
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

unsigned PreviewView::Surface::textureOf(const GpuFrame& frame, bool taken)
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
    if (!taken || frame.image.isNull())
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

void PreviewView::Surface::paintGL()
{
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    const Handed taken = m_view.takeHanded();
    if (taken.fence) {
        f->glWaitSync(static_cast<GLsync>(taken.fence), 0, GL_TIMEOUT_IGNORED);
        f->glDeleteSync(static_cast<GLsync>(taken.fence));
    }
    const GpuFramePtr& shown = m_view.m_shown;
    const unsigned texture = shown ? textureOf(*shown, bool(taken.frame)) : 0;

    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!shown || !m_program)
        return;
    const QSize viewPixels = size() * devicePixelRatio();
    const QRect target = fittedRect(shown->shownSize(), viewPixels);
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
    ++m_view.m_drawnFrames;
}

PreviewView::PreviewView(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted: black bars and the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    platform::ui::setMouseDownCanMoveWindow(this, false);
    m_clock.start();
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, [this] { repaintPicture(); });
}

PreviewView::~PreviewView()
{
    detachFromAllOutputs();
    // The frames go back to their queue; the child's GL objects go with its context, while the
    // view's members still exist.
    dropPending();
    m_shown.reset();
    delete std::exchange(m_surface, nullptr);
}

void PreviewView::newFrame(const GpuFramePtr& frame)
{
    if (!frame)
        return;
    // The processing queue's context is current here: fence its commands so that the child's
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

bool PreviewView::wantsFrameAt(const media::MediaTime& presentationTime)
{
    const double now = nowSeconds();
    // The next frame is expected as far ahead as this one came after the last (a second at most).
    const double expectedStep = std::clamp(now - std::exchange(m_lastOfferSeconds, now), 0.0, 1.0);
    const double nextPaint = m_nextPaintSeconds.load();
    if (nextPaint <= 0 || now + expectedStep >= nextPaint)
        return true;
    // Left out: the frame that is handed next steps from this one, as it would have.
    std::lock_guard lock(m_handoverMutex);
    m_lastHandedSeconds = presentationTime.isValid() ? presentationTime.seconds() : 0.0;
    return false;
}

void PreviewView::setPaintsPerSecondLimit(double paintsPerSecond)
{
    m_pacer.setPaintsPerSecondLimit(paintsPerSecond);
    m_paintsLimited = paintsPerSecond > 0;
    if (!m_paintsLimited)
        m_nextPaintSeconds = 0;
}

void PreviewView::drawWithOpenGL()
{
    if (m_surface)
        return;
    m_surface = new Surface(*this);
    m_surface->setGeometry(rect());
    m_surface->lower();   // under the widgets laid over the picture
    m_surface->show();
    update();
}

void PreviewView::dropPending()
{
    Handed pending;
    {
        std::lock_guard lock(m_handoverMutex);
        pending = std::exchange(m_pending, Handed{});
    }
    if (m_surface)
        m_surface->releaseFence(pending.fence);
}

void PreviewView::clear()
{
    dropPending();
    m_paceTimer.stop();
    m_nextPaintSeconds = 0;
    m_shown.reset();
    repaintPicture();
}

void PreviewView::repaintPicture()
{
    if (m_surface)
        m_surface->update();
    else
        update();
}

void PreviewView::frameWaiting()
{
    double step = 0;
    bool inTexture = false;
    {
        std::lock_guard lock(m_handoverMutex);
        if (!m_pending.frame)
            return;   // a paint has taken it already
        step = m_pending.stepSeconds;
        inTexture = !m_pending.frame->inMemory();
    }
    if (inTexture)
        drawWithOpenGL();   // only GL draws a texture
    const QScreen* shownOn = screen();
    const double rate = shownOn ? shownOn->refreshRate() : 0.0;
    m_pacer.setRefreshInterval(rate >= 1.0 && rate <= 1000.0 ? 1.0 / rate : 1.0 / 60.0);
    const double now = nowSeconds();
    m_pacer.frameArrived(now, step);
    const double delay = m_pacer.delayBeforePaint(now);
    if (delay <= 0) {
        m_paceTimer.stop();
        repaintPicture();
    } else if (!m_paceTimer.isActive()) {
        m_paceTimer.start(std::max(1, int(std::ceil(delay * 1000))));
    }   // else the frame waiting is painted when the timer fires
}

PreviewView::Handed PreviewView::takeHanded()
{
    Handed taken;
    {
        std::lock_guard lock(m_handoverMutex);
        // A frame in a texture waits for the GL child, which frameWaiting makes for it.
        if (!m_surface && m_pending.frame && !m_pending.frame->inMemory())
            return {};
        taken = std::exchange(m_pending, Handed{});
    }
    if (taken.frame) {
        m_shown = taken.frame;
        const double now = nowSeconds();
        m_pacer.painted(now);
        if (m_paintsLimited)
            m_nextPaintSeconds = now + m_pacer.delayBeforePaint(now);
    }
    return taken;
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

void PreviewView::drawShown(QPainter& painter, QSize viewPixels, double pixelRatio) const
{
    painter.fillRect(QRectF(0, 0, viewPixels.width() / pixelRatio, viewPixels.height() / pixelRatio), Qt::black);
    if (!m_shown || m_shown->image.isNull())
        return;
    const QRect target = fittedRect(m_shown->shownSize(), viewPixels);
    if (target.isEmpty())
        return;
    // The same bytes read as opaque: a texture draw ignores alpha too, and an opaque picture is
    // drawn without blending.
    const QImage& image = m_shown->image;
    const QImage opaque(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                        QImage::Format_RGBX8888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target.x() / pixelRatio, target.y() / pixelRatio, target.width() / pixelRatio,
                             target.height() / pixelRatio),
                      opaque);
}

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_surface) {
        painter.fillRect(rect(), Qt::black);   // under the GL child
        return;
    }
    const Handed taken = takeHanded();   // in memory: no fence
    const double ratio = devicePixelRatio();
    drawShown(painter, size() * ratio, ratio);
    if (m_shown && !m_shown->image.isNull())
        ++m_drawnFrames;
}

void PreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
}

QImage PreviewView::grabFramebuffer()
{
    if (m_surface)
        return m_surface->grabFramebuffer();
    // As a paint would draw it now, the frame waiting included.
    if (takeHanded().frame)
        update();
    const double ratio = devicePixelRatio();
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    drawShown(painter, picture.size(), ratio);
    return picture;
}

} // namespace platform::gpu
