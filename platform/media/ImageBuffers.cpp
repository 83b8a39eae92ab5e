#include "platform/media/ImageBuffers.h"

namespace platform::media {

QImage ImageBuffers::take(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const int bytesPerLine = FFALIGN(width * 4, 64);
    if (!m_pool || width != m_width || height != m_height) {
        m_pool.reset(av_buffer_pool_init(size_t(bytesPerLine) * size_t(height), av_buffer_alloc));
        m_width = width;
        m_height = height;
    }
    AVBufferRef* buffer = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!buffer)
        return {};
    return QImage(buffer->data, width, height, bytesPerLine, QImage::Format_RGBA8888,
                  [](void* info) {
                      auto* ref = static_cast<AVBufferRef*>(info);
                      av_buffer_unref(&ref);
                  },
                  buffer);
}

FramePtr Yuv420Buffers::take(int width, int height)
{
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        return nullptr;
    const int lumaLine = FFALIGN(width, 64), chromaLine = FFALIGN(width / 2, 64);
    const size_t lumaBytes = size_t(lumaLine) * size_t(height);
    const size_t chromaBytes = size_t(chromaLine) * size_t(height / 2);
    if (!m_pool || width != m_width || height != m_height) {
        m_pool.reset(av_buffer_pool_init(lumaBytes + 2 * chromaBytes, av_buffer_alloc));
        m_width = width;
        m_height = height;
    }
    FramePtr frame = makeFrame();
    if (!m_pool || !frame || !(frame->buf[0] = av_buffer_pool_get(m_pool.get())))
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->data[0] = frame->buf[0]->data;
    frame->data[1] = frame->data[0] + lumaBytes;
    frame->data[2] = frame->data[1] + chromaBytes;
    frame->linesize[0] = lumaLine;
    frame->linesize[1] = frame->linesize[2] = chromaLine;
    frame->extended_data = frame->data;   // as a reference to the frame expects of a picture
    return frame;
}

} // namespace platform::media
