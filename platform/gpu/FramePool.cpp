#include "platform/gpu/FramePool.h"

#include "platform/gpu/ProcessingQueue.h"
#include "platform/log/Log.h"

#include <QOpenGLExtraFunctions>

namespace platform::gpu {

namespace {
// Enough for a two-pass stage, the preview's held frame and the frames in flight of a few stages;
// more idle textures of one size are freed.
constexpr size_t kMaxIdlePerSize = 6;
// Idle frames an upload leaves to the GPU work that may still read them.
constexpr size_t kUploadAgeing = 1;
}

FramePool::FramePool(ProcessingQueue& queue) : m_queue(queue) {}

FramePool::~FramePool()
{
    for (auto& [size, entries] : m_idle)
        for (const Entry& e : entries)
            destroy(e);
}

GpuFramePtr FramePool::acquire(QSize size)
{
    if (size.isEmpty())
        return nullptr;
    Entry entry;
    auto& idle = m_idle[{size.width(), size.height()}];
    if (!idle.empty()) {
        entry = idle.back();
        idle.pop_back();
    } else if (!create(size, entry)) {
        return nullptr;
    }
    return make(size, entry);
}

GpuFramePtr FramePool::acquireForUpload(QSize size)
{
    if (size.isEmpty())
        return nullptr;
    Entry entry;
    auto& idle = m_idle[{size.width(), size.height()}];
    if (idle.size() > kUploadAgeing) {
        entry = idle.front();
        idle.erase(idle.begin());
    } else if (!create(size, entry)) {
        return nullptr;
    }
    return make(size, entry);
}

bool FramePool::create(QSize size, Entry& entry)
{
    QOpenGLExtraFunctions* f = m_queue.gl();
    if (!f)
        return false;
    f->glGenTextures(1, &entry.texture);
    f->glBindTexture(GL_TEXTURE_2D, entry.texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glGenFramebuffers(1, &entry.framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.texture, 0);
    const GLenum status = f->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        systemLog(platform::logGpu(), QStringLiteral("GPU frame pool: framebuffer %1x%2 incomplete (0x%3)")
                      .arg(size.width()).arg(size.height()).arg(status, 0, 16));
        destroy(entry);
        return false;
    }
    return true;
}

GpuFramePtr FramePool::make(QSize size, Entry entry)
{
    // The handle may be released on any thread, even after the queue is gone (a widget's last
    // frame at shut-down): the texture then goes with the context's share group.
    std::weak_ptr<ProcessingQueue::Lifeline> lifeline = m_queue.lifeline();
    ProcessingQueue* queue = &m_queue;
    auto* frame = new GpuFrame{entry.texture, entry.framebuffer, size, {}};
    return GpuFramePtr(frame, [lifeline, queue, size, entry](GpuFrame* f) {
        delete f;
        auto giveBack = [queue, size, entry] {
            if (FramePool* pool = queue->framePool())
                pool->release(size, entry);
        };
        if (auto line = lifeline.lock())
            line->run(giveBack);
    });
}

void FramePool::release(QSize size, Entry entry)
{
    auto& idle = m_idle[{size.width(), size.height()}];
    if (idle.size() < kMaxIdlePerSize)
        idle.push_back(entry);
    else
        destroy(entry);
}

void FramePool::destroy(Entry entry)
{
    QOpenGLExtraFunctions* f = m_queue.gl();
    if (!f)
        return;
    f->glDeleteFramebuffers(1, &entry.framebuffer);
    f->glDeleteTextures(1, &entry.texture);
}

} // namespace platform::gpu
