#pragma once
// The GPU pipeline's processing queue: one thread that owns an OpenGL context shared with every
// other context of the application (Qt::AA_ShareOpenGLContexts), so that textures it renders can
// be drawn by the preview view. Every GL call of the pipeline runs here, except the movie writer's
// read-back, which runs on a queue of its own so that waiting for a frame does not hold up the next.
//
// Ownership and threads:
// - Create and destroy the queue on the main thread: its QOffscreenSurface must live there. The
//   context is created on the main thread, moved to the queue's thread and made current there.
// - Every pipeline node keeps a plain reference to its queue, so the queue must outlive every
//   source, filter, view link and writer made on it (and every frame they hand out).
// - runSync and runAsync may be called from any thread. runSync runs the task inline when called
//   on the queue itself (no self-deadlock); otherwise it waits until the queue is free and has run
//   it. Tasks run one at a time, in the order they were queued.
// - Never block the queue on the main thread: a task that waits for the main thread deadlocks
//   against a main-thread runSync.

#include "platform/gpu/FilterBackend.h"

#include <QSize>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;

namespace platform::gpu {

class FramePool;
class RowPool;

class ProcessingQueue {
public:
    // filterBackend: the setting (see FilterBackend.h); the queue settles it once, at creation.
    explicit ProcessingQueue(const QString& threadName = QStringLiteral("GPU processing"),
                             FilterBackend filterBackend = FilterBackend::Automatic);
    ~ProcessingQueue();
    ProcessingQueue(const ProcessingQueue&) = delete;
    ProcessingQueue& operator=(const ProcessingQueue&) = delete;

    // False when no OpenGL 3.3 context could be made (logged); tasks still run, without GL.
    bool hasContext() const { return m_contextReady; }
    // Where the filter stages compute: Gpu or Cpu, never Automatic. With Cpu, frames stay in
    // memory (GpuFrame::image) from the source to the targets, and only a view that shows one
    // puts it into a texture.
    FilterBackend filterBackend() const { return m_filterBackend; }
    bool computesOnCpu() const { return m_filterBackend == FilterBackend::Cpu; }
    // Queue thread only: the threads that share the rows of a frame on the CPU.
    RowPool& rowPool();

    bool isCurrentThread() const;
    void runSync(const std::function<void()>& task);
    void runAsync(std::function<void()> task);

    // For work that may come after the queue is gone (a frame released by the last widget at
    // shut-down): while the queue lives, runs the task inline on the queue's thread and queues it
    // from any other; afterwards drops it. Any thread.
    class Lifeline {
    public:
        void run(std::function<void()> task);
    private:
        friend class ProcessingQueue;
        std::mutex m_mutex;
        ProcessingQueue* m_queue = nullptr;
    };
    std::weak_ptr<Lifeline> lifeline() const { return m_lifeline; }

    // Queue thread only: the context's functions and the pool of frame textures (both null
    // without a context).
    QOpenGLExtraFunctions* gl() const;
    FramePool* framePool() { return m_pool.get(); }
    // Queue thread only: a vertex array object with no attributes, for the full-frame triangle
    // that every pass draws from gl_VertexID.
    void bindEmptyVertexArray();

private:
    class Thread;
    void runLoop();

    std::shared_ptr<Lifeline> m_lifeline;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<FramePool> m_pool;
    bool m_contextReady = false;
    FilterBackend m_filterBackend = FilterBackend::Cpu;
    std::unique_ptr<RowPool> m_rowPool;
    unsigned m_vertexArray = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
};

} // namespace platform::gpu
