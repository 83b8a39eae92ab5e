#pragma once
// A decoded picture as it enters the GPU pipeline: 32-bit RGBA (bytes R, G, B, A in memory, the
// layout of QImage::Format_RGBA8888), converted on the decoding thread. Frames cross threads as
// immutable shared handles: whoever needs to change one copies it.

#include "platform/media/MediaTime.h"

#include <QImage>
#include <memory>

namespace platform::media {

struct VideoFrame {
    QImage image;                  // Format_RGBA8888, upright (its display matrix applied)
    MediaTime presentationTime;    // in the stream's time base, on the presentation's timeline
    double seconds() const { return presentationTime.seconds(); }
};

using VideoFramePtr = std::shared_ptr<const VideoFrame>;

} // namespace platform::media
