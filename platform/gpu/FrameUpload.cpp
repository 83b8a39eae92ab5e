/*
 * Moves pictures into and out of pipeline frames: uploadFrame brings the image to RGBA8888 and
 * either wraps it in a frame in memory on queues that compute on the CPU or writes it into a
 * pooled texture taken with acquireForUpload; readFrame returns an in-memory frame's image or
 * reads the framebuffer back.
 */
#include "platform/gpu/FrameUpload.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QOpenGLExtraFunctions>

namespace platform::gpu {

GpuFramePtr uploadFrame(ProcessingQueue& queue, const QImage& image, media::MediaTime presentationTime)
{
    if (image.isNull())
        return nullptr;
    const QImage rgba = (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888)
        ? image
        : image.convertToFormat(QImage::Format_RGBA8888);
    if (queue.computesOnCpu()) {
        auto frame = std::make_shared<GpuFrame>();
        frame->size = rgba.size();
        frame->presentationTime = presentationTime;
        // RGBX is RGBA with every alpha 255: the same bytes.
        frame->image = rgba.format() == QImage::Format_RGBA8888 ? rgba
            : QImage(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine(), QImage::Format_RGBA8888,
                     [](void* held) { delete static_cast<QImage*>(held); }, new QImage(rgba));
        // The wrapper built above borrows rgba's bits; the heap copy of rgba given as its cleanup
        // data keeps those bits alive until the wrapper's last copy is released.
        return frame;
    }
    FramePool* pool = queue.framePool();
    QOpenGLExtraFunctions* f = queue.gl();
    if (!pool || !f)
        return nullptr;
    GpuFramePtr frame = pool->acquireForUpload(rgba.size());
    if (!frame)
        return nullptr;
    f->glBindTexture(GL_TEXTURE_2D, frame->texture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length is in pixels, four bytes each, so padded scanlines upload without repacking: a
    // 10-pixel row stored in 48 bytes gives 12.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(rgba.bytesPerLine() / 4));
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rgba.width(), rgba.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba.constBits());
    // Reset so later uploads on the same context read tightly packed rows again.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    frame->presentationTime = presentationTime;
    return frame;
}

QImage readFrame(ProcessingQueue& queue, const GpuFrame& frame)
{
    if (frame.inMemory())
        return frame.image;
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
