/*
 * Uploads the picture on the processing queue and, only if the upload yields a frame, hands it to
 * the targets before returning.
 */
#include "platform/gpu/ImageInput.h"

#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/ProcessingQueue.h"

namespace platform::gpu {

bool ImageInput::processImage(const QImage& image, media::MediaTime presentationTime)
{
    bool delivered = false;
    // runSync blocks, so the lambda may write the local flag through its reference.
    queue().runSync([&] {
        if (GpuFramePtr frame = uploadFrame(queue(), image, presentationTime)) {
            deliverFrame(frame);
            delivered = true;
        }
    });
    return delivered;
}

} // namespace platform::gpu
