#pragma once
// The graph of targets: outputs (sources and filter stages) hand each frame to their targets.
//
// Contract:
// - addTarget: the target receives this output's frames from the next frame on; adding a target
//   that is already there changes nothing.
// - removeTarget (detach): waits until the processing queue is free, removes the target, then
//   signals the removed target the end of processing on the calling thread, before returning.
//   Removing an object that is not a target does nothing at all (no signal).
// - removeAllTargets: every target is removed without any signal.
// - Targets are held without ownership. A consumer or an output that is destroyed unlinks itself
//   from the graph first (without signals), so a dangling edge cannot arise. Classes that derive
//   from these bases call detachFromAllOutputs() / detachAllTargets() at the start of their own
//   destructors, so no frame reaches a half-destroyed object.
// - Frames are delivered on the processing queue. The end of processing arrives on the thread that
//   signals it: the processing queue when a source reaches its end, the calling thread of a detach
//   or a cancel.
// - All edges change on the processing queue; every call here may be made from any thread.

#include "platform/gpu/GpuFrame.h"
#include "platform/media/FrameConverter.h"

#include <mutex>
#include <vector>

namespace platform::gpu {

class ImageOutput;
class ProcessingQueue;

class ImageConsumer {
public:
    ImageConsumer() = default;
    virtual ~ImageConsumer();
    ImageConsumer(const ImageConsumer&) = delete;
    ImageConsumer& operator=(const ImageConsumer&) = delete;

    // Processing queue: a frame from one of the outputs this consumer is a target of. The frame
    // must not be written; keep the handle to keep the frame.
    virtual void newFrame(const GpuFramePtr& frame) = 0;
    // A consumer that uses frames of the given size only stretched over another size (bilinear
    // between pixel centres, edge pixels repeated, as stretch.glsl draws) returns that size; an
    // output may then hand it frames already stretched to it. Empty: frames as they are.
    // Processing queue.
    virtual QSize stretchedFrameSize(QSize frameSize) const { (void)frameSize; return {}; }
    // A consumer that draws frames of any size alike (scaled to its own shape, at the frame's
    // shownSize()) returns true: an output may then hand it the frames it stretches for its
    // other targets. Processing queue.
    virtual bool takesAnyFrameSize() const { return false; }
    // A consumer that turns in-memory frames of the given size into 4:2:0 planes (an encoder's
    // input: limited range, RgbaToYuv's conversion) returns true and the matrix it converts with;
    // an output that computes on the CPU may then hand it the planes (GpuFrame::yuv) in place of
    // the image. Processing queue.
    virtual bool takesYuv420(QSize frameSize, media::YuvMatrix* matrix) const
    {
        (void)frameSize, (void)matrix;
        return false;
    }
    // A consumer that computes on the CPU and can take a source's decoded 4:2:0 pictures of that
    // size as they are (GpuFrame::decoded), converting only the rows it uses, returns true; a
    // source may then hand it those in place of RGBA images. Processing queue.
    virtual bool takesDecodedFrames(QSize frameSize) const
    {
        (void)frameSize;
        return false;
    }
    // Asked once for each frame an output is about to make for this consumer and others, with the
    // frame's presentation time. A consumer that would leave that frame unused (a view that shows
    // only some of an export's frames) returns false; the output may then leave it out of that
    // frame and make the frame in the form its other targets take best. Processing queue.
    virtual bool wantsFrameAt(const media::MediaTime& presentationTime)
    {
        (void)presentationTime;
        return true;
    }
    // The end of processing; see the contract above for the thread.
    virtual void endProcessing() = 0;

protected:
    void detachFromAllOutputs();

private:
    friend class ImageOutput;
    std::mutex m_outputsMutex;
    std::vector<ImageOutput*> m_outputs;
};

class ImageOutput {
public:
    explicit ImageOutput(ProcessingQueue& queue);
    virtual ~ImageOutput();
    ImageOutput(const ImageOutput&) = delete;
    ImageOutput& operator=(const ImageOutput&) = delete;

    void addTarget(ImageConsumer* target);
    void removeTarget(ImageConsumer* target);
    void removeAllTargets();
    std::vector<ImageConsumer*> targets() const;

    ProcessingQueue& queue() const { return m_queue; }

protected:
    // Processing queue: hands the frame to every target, in the order they were added.
    void deliverFrame(const GpuFramePtr& frame);
    // Processing queue: hands the frame to those of the given targets that are still targets.
    void deliverFrame(const GpuFramePtr& frame, const std::vector<ImageConsumer*>& receivers);
    // Signals every current target the end of processing, on the calling thread.
    void signalEndProcessingToTargets();
    void detachAllTargets();

private:
    friend class ImageConsumer;
    void unlink(ImageConsumer* target);   // processing queue

    ProcessingQueue& m_queue;
    mutable std::mutex m_targetsMutex;
    std::vector<ImageConsumer*> m_targets;
};

} // namespace platform::gpu
