#pragma once
// Shared pieces of the GPU tests: one processing queue per test program, and a target without GL
// that records what reaches it.

#include "platform/gpu/ImageGraph.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QColor>
#include <QImage>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace gputest {

// The queue lives from the first use to the end of the program's tests (made on the main thread).
// Its stages compute where the renderer says (the CPU under a software renderer).
platform::gpu::ProcessingQueue& queue();
// A queue whose stages compute on the backend given (Gpu or Cpu), whatever the renderer; likewise
// shared by the program's tests.
platform::gpu::ProcessingQueue& queueOn(platform::gpu::FilterBackend backend);

// Records frames and end-of-processing signals, with the thread each signal came on.
class RecordingTarget final : public platform::gpu::ImageConsumer {
public:
    ~RecordingTarget() override { detachFromAllOutputs(); }
    void newFrame(const platform::gpu::GpuFramePtr& frame) override
    {
        std::lock_guard lock(m_mutex);
        m_times.push_back(frame->presentationTime);
    }
    void endProcessing() override
    {
        std::lock_guard lock(m_mutex);
        m_endThreads.push_back(QThread::currentThread());
    }
    int frameCount() const { std::lock_guard lock(m_mutex); return int(m_times.size()); }
    int endCount() const { std::lock_guard lock(m_mutex); return int(m_endThreads.size()); }
    QThread* lastEndThread() const { std::lock_guard lock(m_mutex); return m_endThreads.empty() ? nullptr : m_endThreads.back(); }

private:
    mutable std::mutex m_mutex;
    std::vector<platform::media::MediaTime> m_times;
    std::vector<QThread*> m_endThreads;
};

inline QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

} // namespace gputest
