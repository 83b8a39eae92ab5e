#pragma once
// Turns a picture in memory into a pipeline frame. Processing queue only.

#include "platform/gpu/GpuFrame.h"

#include <QImage>

namespace platform::gpu {

class ProcessingQueue;

// Uploads image (any format; RGBA8888 and RGBX8888 are uploaded without conversion) as a frame of
// its size with the given time; on a queue that computes on the CPU the frame holds the image
// itself (shared, not copied). Null when GL is unavailable or the image is null.
GpuFramePtr uploadFrame(ProcessingQueue& queue, const QImage& image, media::MediaTime presentationTime);

// Reads a frame back as an RGBA8888 image (synchronously: for stills and tests, not for video).
QImage readFrame(ProcessingQueue& queue, const GpuFrame& frame);

} // namespace platform::gpu
