/*
 * Runs one worker thread that executes queued tasks in order, and owns an OpenGL context that is
 * made on the constructing thread and moved to the worker. The constructor starts the thread and
 * then, through runSync, makes the context current there, creates the frame pool and the empty
 * vertex array, and settles the filter backend. runAsync only appends a task and wakes the loop;
 * runSync also waits on a shared completion flag. Destruction first cuts the lifeline so that late
 * tasks are dropped, then frees the GL objects on the worker, and ends the loop once no task is
 * left.
 */
#include "platform/gpu/ProcessingQueue.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/RowPool.h"
#include "platform/log/Log.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace platform::gpu {

class ProcessingQueue::Thread : public QThread {
public:
    Thread(ProcessingQueue& queue, const QString& name) : m_queue(queue) { setObjectName(name); }

protected:
    void run() override { m_queue.runLoop(); }

private:
    ProcessingQueue& m_queue;
};

void ProcessingQueue::Lifeline::run(std::function<void()> task)
{
    // Holding the mutex while the task is queued keeps the destructor, which clears m_queue under
    // this same mutex, from finishing between the check and the push.
    std::unique_lock lock(m_mutex);
    if (!m_queue)
        return;
    if (m_queue->isCurrentThread()) {
        lock.unlock();   // the queue cannot go while its own thread runs a task
        task();
    } else {
        m_queue->runAsync(std::move(task));
    }
}

ProcessingQueue::ProcessingQueue(const QString& threadName, FilterBackend filterBackend)
    : m_lifeline(std::make_shared<Lifeline>()),
      m_surface(std::make_unique<QOffscreenSurface>()),
      m_context(std::make_unique<QOpenGLContext>()),
      m_thread(std::make_unique<Thread>(*this, threadName))
{
    m_context->setShareContext(QOpenGLContext::globalShareContext());
    m_context->setFormat(QSurfaceFormat::defaultFormat());
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_context->create()) {
        systemLog(platform::logGpu(), QStringLiteral("GPU processing queue: the OpenGL context could not be created"));
    } else {
        const QSurfaceFormat made = m_context->format();
        if (made.version() < qMakePair(3, 3))
            systemLog(platform::logGpu(), QStringLiteral("GPU processing queue: OpenGL %1.%2 is below 3.3")
                          .arg(made.majorVersion()).arg(made.minorVersion()));
        // Moved only on success. The task below checks the context's thread, so a context that
        // failed is never made current and m_contextReady stays false.
        m_context->moveToThread(m_thread.get());
    }
    m_lifeline->m_queue = this;
    m_thread->start();
    // Make the context current on the queue before anyone queues GL work.
    runSync([this, filterBackend] {
        QString renderer;
        if (m_context->thread() == QThread::currentThread() && m_context->makeCurrent(m_surface.get())) {
            m_contextReady = true;
            m_pool = std::make_unique<FramePool>(*this);
            gl()->glGenVertexArrays(1, &m_vertexArray);
            renderer = QString::fromLatin1(reinterpret_cast<const char*>(gl()->glGetString(GL_RENDERER)));
        } else {
            systemLog(platform::logGpu(), QStringLiteral("GPU processing queue: the OpenGL context could not be made current"));
        }
        // The backend is settled even without a context: the environment variable, the setting,
        // the renderer (empty when no context was made current) and the readiness all go into the
        // choice.
        m_filterBackend = chooseFilterBackend(filterBackendNamed(qgetenv(kFilterBackendVariable)), filterBackend,
                                              renderer, m_contextReady);
    });
}

ProcessingQueue::~ProcessingQueue()
{
    {
        std::lock_guard lock(m_lifeline->m_mutex);
        m_lifeline->m_queue = nullptr;
    }
    QThread* owner = QThread::currentThread();
    // GL objects are freed on the thread where the context is current. The context is then moved
    // back to the destroying thread, so it can be destroyed there.
    runSync([this, owner] {
        if (m_contextReady) {
            m_pool.reset();
            gl()->glDeleteVertexArrays(1, &m_vertexArray);
            m_context->doneCurrent();
            m_context->moveToThread(owner);
        }
    });
    {
        std::lock_guard lock(m_mutex);
        // Tasks already queued still run: the loop returns only once the list is empty.
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread->wait();
    // The loop let go of the tasks under this lock before it returned; taking it once more makes
    // that hand-over visible to race checkers, which do not see inside QThread::wait.
    std::lock_guard lock(m_mutex);
}

bool ProcessingQueue::isCurrentThread() const
{
    return QThread::currentThread() == m_thread.get();
}

void ProcessingQueue::runSync(const std::function<void()>& task)
{
    if (isCurrentThread()) {
        task();
        return;
    }
    // The hand-back lives beside the task, not in this frame: the queue's thread is still
    // leaving it when the waiter may already have returned.
    struct Completion {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    };
    const auto completion = std::make_shared<Completion>();
    // Capturing the task by reference holds because this caller does not return until done is set,
    // and that happens after task() returns.
    runAsync([&task, completion] {
        task();
        std::lock_guard lock(completion->mutex);
        completion->done = true;
        completion->signal.notify_all();
    });
    std::unique_lock lock(completion->mutex);
    // The predicate covers a notify that comes before the wait, and any spurious wakeup.
    completion->signal.wait(lock, [&] { return completion->done; });
}

void ProcessingQueue::runAsync(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

RowPool& ProcessingQueue::rowPool()
{
    // Made at the first call and kept until the queue goes.
    if (!m_rowPool)
        m_rowPool = std::make_unique<RowPool>();
    return *m_rowPool;
}

QOpenGLExtraFunctions* ProcessingQueue::gl() const
{
    return m_contextReady ? m_context->extraFunctions() : nullptr;
}

void ProcessingQueue::bindEmptyVertexArray()
{
    if (QOpenGLExtraFunctions* f = gl())
        f->glBindVertexArray(m_vertexArray);
}

void ProcessingQueue::runLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;   // quit, and nothing left to run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs outside the lock, so a task may queue more work with runAsync, or call runSync,
        // which then runs inline, without deadlocking.
        task();
    }
}

} // namespace platform::gpu
