#include "platform/gpu/FrameUpload.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QOpenGLExtraFunctions>

namespace platform::gpu {

GpuFramePtr uploadFrame(ProcessingQueue& queue, const QImage& image, media::MediaTime presentationTime)
{
    FramePool* pool = queue.framePool();
    QOpenGLExtraFunctions* f = queue.gl();
    if (!pool || !f || image.isNull())
        return nullptr;
    const QImage rgba = (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888)
        ? image
        : image.convertToFormat(QImage::Format_RGBA8888);
    GpuFramePtr frame = pool->acquireForUpload(rgba.size());
    if (!frame)
        return nullptr;
    f->glBindTexture(GL_TEXTURE_2D, frame->texture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(rgba.bytesPerLine() / 4));
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rgba.width(), rgba.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba.constBits());
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    frame->presentationTime = presentationTime;
    return frame;
}

QImage readFrame(ProcessingQueue& queue, const GpuFrame& frame)
{
    QOpenGLExtraFunctions* f = queue.gl();
    if (!f || frame.size.isEmpty())
        return {};
    QImage image(frame.size, QImage::Format_RGBA8888);
    f->glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, frame.size.width(), frame.size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

} // namespace platform::gpu
