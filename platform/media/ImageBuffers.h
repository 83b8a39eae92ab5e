#pragma once
// RGBA8888 images whose pixels come from a pool of buffers that each image gives back when its
// last copy is gone: a thread that makes a picture for every frame then writes into memory it has
// already touched, instead of fresh pages that the kernel must map and clear each time. Rows are
// padded to 64 bytes, as FFmpeg's own frames are (SIMD code works in whole groups of pixels).
//
// One size at a time: asking for another size starts a new pool (images of the old one stay
// valid). Not thread-safe: one ImageBuffers per thread that takes from it; the images may be
// released anywhere.

#include "platform/media/FFmpeg.h"

#include <QImage>

namespace platform::media {

class ImageBuffers {
public:
    // Null when out of memory or the size is empty.
    QImage take(int width, int height);

private:
    BufferPoolPtr m_pool;
    int m_width = 0, m_height = 0;
};

// The same for planar 4:2:0 pictures (AV_PIX_FMT_YUV420P, even sides): one pooled buffer holds
// the three planes, rows padded to 64 bytes. The same rules as ImageBuffers.
class Yuv420Buffers {
public:
    // A writable frame of that size (its pixels as last used); null when out of memory or the
    // size is empty or odd.
    FramePtr take(int width, int height);

private:
    BufferPoolPtr m_pool;
    int m_width = 0, m_height = 0;
};

} // namespace platform::media
