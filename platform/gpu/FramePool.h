#pragma once
// Recycles the RGBA8 textures and framebuffers of pipeline frames, by size. Queue thread only,
// except that a frame's last handle may be released anywhere (the texture is then returned
// through the queue).

#include "platform/gpu/GpuFrame.h"

#include <map>
#include <utility>
#include <vector>

namespace platform::gpu {

class ProcessingQueue;

class FramePool {
public:
    explicit FramePool(ProcessingQueue& queue);
    ~FramePool();   // queue thread, with the context current
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A frame of the given size whose contents are undefined; null when GL fails.
    GpuFramePtr acquire(QSize size);
    // A frame the CPU is about to write (an upload): the least recently released idle frame of
    // that size, leaving the newest ones alone, else a new one. The GPU renders asynchronously, so
    // a frame released just now may still be read by work in flight, and writing it from the CPU
    // would wait for that work to end.
    GpuFramePtr acquireForUpload(QSize size);

    struct Entry {
        unsigned texture = 0;
        unsigned framebuffer = 0;
    };
    // Queue thread only; called by the frame handles.
    void release(QSize size, Entry entry);

private:
    GpuFramePtr make(QSize size, Entry entry);
    bool create(QSize size, Entry& entry);
    void destroy(Entry entry);

    ProcessingQueue& m_queue;
    std::map<std::pair<int, int>, std::vector<Entry>> m_idle;
};

} // namespace platform::gpu
