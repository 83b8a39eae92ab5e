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

} // namespace platform::media
