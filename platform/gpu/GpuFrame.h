#pragma once
// A frame inside the GPU pipeline: an RGBA8 texture with its framebuffer, the frame's size and its
// presentation time. On a queue whose stages compute on the CPU (ProcessingQueue::computesOnCpu)
// a frame is an RGBA8888 image in memory instead, and its texture and framebuffer are 0; a frame
// made for targets that all encode it (ImageConsumer::takesYuv420) holds the encoder's 4:2:0
// planes instead of the image, and one a source hands to targets that all take the decoder's
// pictures (ImageConsumer::takesDecodedFrames) holds the decoded picture. Frames cross threads as shared handles; once handed to a target a frame is
// never written again (a stage renders into a new frame). The texture goes back to the pool of its
// processing queue when the last handle is released, on whatever thread that happens.
//
// Texture layout: row 0 of the texture is the picture's top row, so a picture uploaded from a
// QImage and read back with glReadPixels keeps its orientation. Textures sample bilinearly and
// clamp to the edge pixel.

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaTime.h"

#include <QImage>
#include <QSize>
#include <memory>

namespace platform::gpu {

struct GpuFrame {
    unsigned texture = 0;
    unsigned framebuffer = 0;
    QSize size;
    media::MediaTime presentationTime;
    QImage image;   // the frame in memory: Format_RGBA8888 of exactly size; null on the GPU
    // The size of the picture the frame shows, where a stage drew it stretched to another size
    // for its targets (a view shows it at this shape); empty: size.
    QSize pictureSize;
    QSize shownSize() const { return pictureSize.isEmpty() ? size : pictureSize; }
    // The frame as AV_PIX_FMT_YUV420P planes of exactly size, in place of the image; null otherwise.
    media::FramePtr yuv;
    // The decoder's picture, not converted (media::RowPairConverter converts it); null otherwise.
    media::FramePtr decoded;
    bool inMemory() const { return !image.isNull() || yuv || decoded; }
};

using GpuFramePtr = std::shared_ptr<GpuFrame>;

} // namespace platform::gpu
