#pragma once
// A source of still pictures: each call hands one picture, with its time, to the targets. Useful
// for stills and for feeding a writer frames made in memory.
//
// Threads: any thread; the calls wait until the picture has passed through the targets on the
// processing queue.

#include "platform/gpu/ImageGraph.h"

#include <QImage>

namespace platform::gpu {

class ImageInput final : public ImageOutput {
public:
    explicit ImageInput(ProcessingQueue& queue) : ImageOutput(queue) {}
    ~ImageInput() override { detachAllTargets(); }

    // False when the picture could not be uploaded (null image, no GL).
    bool processImage(const QImage& image, media::MediaTime presentationTime = media::MediaTime::zero());
    // Signals the end of processing to the targets, on the calling thread.
    void endProcessing() { signalEndProcessingToTargets(); }
};

} // namespace platform::gpu
