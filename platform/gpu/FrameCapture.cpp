/*
 * Reads each frame back synchronously on the processing queue, then stores the image and its time
 * under one lock so the accessors never see an image paired with another frame's time.
 */
#include "platform/gpu/FrameCapture.h"

#include "platform/gpu/FrameUpload.h"

namespace platform::gpu {

void FrameCapture::newFrame(const GpuFramePtr& frame)
{
    if (!frame)
        return;
    QImage image = readFrame(m_queue, *frame);
    {
        std::lock_guard lock(m_mutex);
        m_lastImage = std::move(image);
        m_lastTime = frame->presentationTime;
    }
    ++m_frameCount;
}

QImage FrameCapture::lastImage() const
{
    std::lock_guard lock(m_mutex);
    return m_lastImage;
}

media::MediaTime FrameCapture::lastTime() const
{
    std::lock_guard lock(m_mutex);
    return m_lastTime;
}

} // namespace platform::gpu
