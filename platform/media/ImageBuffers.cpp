/*
 * Lends pixel buffers with rows padded to 64 bytes to QImages and gets each one back through the
 * image's cleanup function. The owner takes on one thread, but images return buffers from any
 * thread, so the pool's idle list and released flag sit under its mutex. A shared counter, held by
 * the owner and by every pool it made, tracks the buffers still allocated. Yuv420Buffers relies on
 * FFmpeg's buffer pool instead, with one allocation holding all three planes.
 */
#include "platform/media/ImageBuffers.h"

#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/mem.h>
}

namespace platform::media {

// Idle buffers of one size. A buffer that comes back to a released pool is freed at once, so a
// frame still shown keeps only its own buffer (FFmpeg's pools free theirs only with the last one).
struct ImageBuffers::Pool {
    // The counter is shared with the owning ImageBuffers, so the count outlives this pool after
    // release.
    Pool(size_t bytes, std::shared_ptr<std::atomic<int>> held) : bytes(bytes), held(std::move(held)) {}
    ~Pool()
    {
        for (uint8_t* data : idle)
            free(data);
    }
    void free(uint8_t* data)
    {
        av_free(data);
        // Every buffer freed here was counted up in take, so the counter drops back to the number
        // still allocated.
        --*held;
    }
    void giveBack(uint8_t* data)
    {
        std::lock_guard lock(mutex);
        // Once released, the pool gets no more takes, so a returning buffer is freed rather than
        // left idle for good.
        if (released)
            free(data);
        else
            idle.push_back(data);
    }

    const size_t bytes;
    const std::shared_ptr<std::atomic<int>> held;
    std::mutex mutex;
    std::vector<uint8_t*> idle;
    bool released = false;
};

namespace {

// Cleanup data for one image: holding the pool here keeps it alive until the image's last copy is
// gone, even after the owner has moved to another pool.
struct Lease {
    std::shared_ptr<ImageBuffers::Pool> pool;
    uint8_t* data;
};

} // namespace

QImage ImageBuffers::take(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Example: width 100 gives 400 bytes, padded to 448 per row; with height 50 that is 22400
    // bytes per buffer.
    const int bytesPerLine = FFALIGN(width * 4, 64);
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    // Pools are matched by byte count alone, so two sizes with the same padded total share one
    // pool.
    if (!m_pool || m_pool->bytes != bytes) {
        release();
        m_pool = std::make_shared<Pool>(bytes, m_held);
    }
    uint8_t* data = nullptr;
    {
        // Locked because cleanup on another thread may be pushing into idle at the same moment.
        std::lock_guard lock(m_pool->mutex);
        if (!m_pool->idle.empty()) {
            data = m_pool->idle.back();
            m_pool->idle.pop_back();
        }
    }
    if (!data) {
        data = static_cast<uint8_t*>(av_malloc(bytes));
        if (!data)
            return {};
        // Only fresh allocations are counted; reused buffers were counted when they were first
        // made.
        ++*m_held;
    }
    return QImage(data, width, height, bytesPerLine, QImage::Format_RGBA8888,
                  [](void* info) {
                      // The unique_ptr deletes the lease after the buffer is handed back, exactly
                      // once per image.
                      const std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
                      lease->pool->giveBack(lease->data);
                  },
                  new Lease{m_pool, data});
}

ImageBuffers& ImageBuffers::operator=(ImageBuffers&& other) noexcept
{
    if (this != &other) {
        // This object's own pool is released first, so its idle buffers are freed rather than
        // lost.
        release();
        m_held = std::move(other.m_held);
        m_pool = std::move(other.m_pool);
    }
    return *this;
}

void ImageBuffers::release()
{
    if (!m_pool)
        return;
    // Idle buffers are swapped out under the lock and freed outside it, so cleanup on other
    // threads waits only for the swap.
    std::vector<uint8_t*> idle;
    {
        std::lock_guard lock(m_pool->mutex);
        m_pool->released = true;
        idle.swap(m_pool->idle);
    }
    for (uint8_t* data : idle)
        m_pool->free(data);
    // Images still holding a lease keep the pool alive, and their buffers are freed as they return
    // because released is set.
    m_pool.reset();
}

FramePtr Yuv420Buffers::take(int width, int height)
{
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        return nullptr;
    // Example: 1920x1080 gives luma rows of 1920 and chroma rows of 960, both already multiples of
    // 64, while 100x50 gives 128 and 64.
    const int lumaLine = FFALIGN(width, 64), chromaLine = FFALIGN(width / 2, 64);
    const size_t lumaBytes = size_t(lumaLine) * size_t(height);
    const size_t chromaBytes = size_t(chromaLine) * size_t(height / 2);
    // A new size replaces the pool; frames taken from the old one keep their buffers until they
    // are freed.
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
    // The planes follow one another in the single buffer: U after the luma bytes, then V after U.
    frame->data[1] = frame->data[0] + lumaBytes;
    frame->data[2] = frame->data[1] + chromaBytes;
    frame->linesize[0] = lumaLine;
    frame->linesize[1] = frame->linesize[2] = chromaLine;
    frame->extended_data = frame->data;   // as a reference to the frame expects of a picture
    return frame;
}

} // namespace platform::media
