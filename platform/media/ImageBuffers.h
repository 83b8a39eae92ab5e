#pragma once
// RGBA8888 images whose pixels come from a pool of buffers that each image gives back when its
// last copy is gone: a thread that makes a picture for every frame then writes into memory it has
// already touched, instead of fresh pages that the kernel must map and clear each time. Rows are
// padded to 64 bytes, as FFmpeg's own frames are (SIMD code works in whole groups of pixels).
//
// A pool keeps every buffer it has made until it is released: as many as were in use at its
// busiest moment (a writer's queue of frames). An owner that lives on after its work has ended (a
// filter stage between exports) calls release(), or that peak stays allocated for nothing.
//
// One size at a time: asking for another size starts a new pool (images of the old one stay
// valid, their buffers freed as they go, as after release()). Not thread-safe: one ImageBuffers
// per thread that takes from it; the images may be released anywhere, and buffersHeld() may be
// read from any thread.

#include "platform/media/FFmpeg.h"

#include <QImage>
#include <atomic>
#include <memory>

namespace platform::media {

class ImageBuffers {
public:
    ImageBuffers() = default;
    ~ImageBuffers() { release(); }
    ImageBuffers(ImageBuffers&&) noexcept = default;
    ImageBuffers& operator=(ImageBuffers&& other) noexcept;

    // Null when out of memory or the size is empty.
    QImage take(int width, int height);
    // Frees the buffers no image uses now; each one still in an image is freed when that image
    // goes. The next take starts a new pool.
    void release();
    // The buffers this object has made that are still allocated: idle in its pool or in images
    // (also those of a pool it has let go of).
    int buffersHeld() const { return m_held->load(); }

    struct Pool;   // shared with the images, which may outlive this object

private:
    std::shared_ptr<std::atomic<int>> m_held = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<Pool> m_pool;
};

// The same for planar 4:2:0 pictures (AV_PIX_FMT_YUV420P, even sides): one pooled buffer holds
// the three planes, rows padded to 64 bytes. The same rules as ImageBuffers.
class Yuv420Buffers {
public:
    // A writable frame of that size (its pixels as last used); null when out of memory or the
    // size is empty or odd.
    FramePtr take(int width, int height);
    // Frees the idle buffers; those in frames go with the pool's last frame. The next take starts
    // a new pool.
    void release() { m_pool.reset(); }

private:
    BufferPoolPtr m_pool;
    int m_width = 0, m_height = 0;
};

} // namespace platform::media
