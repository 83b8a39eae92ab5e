/*
 * Keeps both sides of each edge in step: an output's target list and each consumer's output list
 * change together in addTarget and unlink, on the processing queue, each under its own mutex.
 * Delivery and end signals walk a copy of the target list taken under the lock.
 */
#include "platform/gpu/ImageGraph.h"

#include "platform/gpu/ProcessingQueue.h"

#include <algorithm>

namespace platform::gpu {

ImageConsumer::~ImageConsumer()
{
    detachFromAllOutputs();
}

void ImageConsumer::detachFromAllOutputs()
{
    // The last output is read under the lock but unlinked outside it, since unlink locks
    // m_outputsMutex itself; each round removes that output, so the loop ends once the list is
    // empty.
    for (;;) {
        ImageOutput* output = nullptr;
        {
            std::lock_guard lock(m_outputsMutex);
            if (m_outputs.empty())
                return;
            output = m_outputs.back();
        }
        output->queue().runSync([output, this] { output->unlink(this); });
    }
}

ImageOutput::ImageOutput(ProcessingQueue& queue) : m_queue(queue) {}

ImageOutput::~ImageOutput()
{
    detachAllTargets();
}

void ImageOutput::addTarget(ImageConsumer* target)
{
    if (!target)
        return;
    // Both lists change inside one queue task, so a delivery on the queue never sees a half-made
    // edge; a duplicate returns before the consumer's list is touched.
    m_queue.runSync([this, target] {
        {
            std::lock_guard lock(m_targetsMutex);
            if (std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end())
                return;
            m_targets.push_back(target);
        }
        std::lock_guard lock(target->m_outputsMutex);
        target->m_outputs.push_back(this);
    });
}

void ImageOutput::removeTarget(ImageConsumer* target)
{
    if (!target)
        return;
    bool removed = false;
    m_queue.runSync([&] {
        {
            std::lock_guard lock(m_targetsMutex);
            removed = std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end();
        }
        if (removed)
            unlink(target);
    });
    // The signal comes after runSync returns, on the caller's thread, and only when an edge was
    // really removed.
    if (removed)
        target->endProcessing();
}

void ImageOutput::removeAllTargets()
{
    detachAllTargets();
}

std::vector<ImageConsumer*> ImageOutput::targets() const
{
    std::lock_guard lock(m_targetsMutex);
    return m_targets;
}

void ImageOutput::deliverFrame(const GpuFramePtr& frame)
{
    for (ImageConsumer* target : targets())
        target->newFrame(frame);
}

void ImageOutput::deliverFrame(const GpuFramePtr& frame, const std::vector<ImageConsumer*>& receivers)
{
    // Edges change on this queue only, so the targets read here stay until the frame is handed.
    const std::vector<ImageConsumer*> current = targets();
    for (ImageConsumer* target : current)
        if (std::find(receivers.begin(), receivers.end(), target) != receivers.end())
            target->newFrame(frame);
}

void ImageOutput::signalEndProcessingToTargets()
{
    for (ImageConsumer* target : targets())
        target->endProcessing();
}

void ImageOutput::detachAllTargets()
{
    // Walks a copy from targets(), because unlink erases from m_targets.
    m_queue.runSync([this] {
        for (ImageConsumer* target : targets())
            unlink(target);
    });
}

void ImageOutput::unlink(ImageConsumer* target)
{
    {
        std::lock_guard lock(m_targetsMutex);
        m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), target), m_targets.end());
    }
    std::lock_guard lock(target->m_outputsMutex);
    target->m_outputs.erase(std::remove(target->m_outputs.begin(), target->m_outputs.end(), this),
                            target->m_outputs.end());
}

} // namespace platform::gpu
