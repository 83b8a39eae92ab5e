#pragma once
// A target that reads every frame it receives back into memory (synchronously; for stills and
// tests) and counts the end-of-processing signals it gets.
//
// Threads: frames arrive on the processing queue; the accessors may be called from any thread.

#include "platform/gpu/ImageGraph.h"

#include <QImage>
#include <atomic>
#include <mutex>

namespace platform::gpu {

class FrameCapture final : public ImageConsumer {
public:
    explicit FrameCapture(ProcessingQueue& queue) : m_queue(queue) {}
    ~FrameCapture() override { detachFromAllOutputs(); }

    void newFrame(const GpuFramePtr& frame) override;
    void endProcessing() override { ++m_endCount; }

    QImage lastImage() const;
    media::MediaTime lastTime() const;
    int frameCount() const { return m_frameCount; }
    int endProcessingCount() const { return m_endCount; }

private:
    ProcessingQueue& m_queue;
    mutable std::mutex m_mutex;
    QImage m_lastImage;
    media::MediaTime m_lastTime;
    std::atomic<int> m_frameCount{0};
    std::atomic<int> m_endCount{0};
};

} // namespace platform::gpu
