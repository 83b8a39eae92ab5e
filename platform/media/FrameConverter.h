#pragma once
// Converts decoded frames of any pixel format to RGBA images. The one place where the YUV matrix
// and range are chosen: the stream's own colour space and range when it states them, otherwise
// BT.601 for pictures below 720 lines and BT.709 from 720 lines on, limited range unless the stream
// is flagged full range. Not thread-safe: one converter per decoding thread.
//
// The images' pixels come from a pool of buffers (ImageBuffers).

#include "platform/media/FFmpeg.h"
#include "platform/media/ImageBuffers.h"

#include <QImage>

namespace platform::media {

class FrameConverter {
public:
    // Returns an RGBA8888 image of the frame's size, or a null image when the frame cannot be
    // converted (the reason is logged once).
    QImage toRgba(const AVFrame* frame);

private:
    SwsPtr m_context;
    ImageBuffers m_images;
    int m_width = 0, m_height = 0, m_format = -1, m_colorSpace = -1, m_range = -1;
};

// The rows of a 4:2:0 picture (AV_PIX_FMT_YUV420P, even height) converted a pair at a time, with
// exactly the pixels FrameConverter gives the whole picture: for a caller that uses each row as
// it comes (a filter pass over a decoded frame) instead of writing the whole RGBA picture out.
// Not thread-safe: one per thread.
class RowPairConverter {
public:
    static bool converts(const AVFrame* frame);
    // Rows y and y + 1 (y even) as RGBA into out, rows outStride bytes apart; outStride at least
    // the width's bytes rounded up to 64 (the converter works in whole groups of pixels). False
    // for a frame it does not convert.
    bool convert(const AVFrame* frame, int y, uint8_t* out, int outStride);

private:
    SwsPtr m_context;
    int m_width = 0, m_colorSpace = -1, m_range = -1;
};

// The picture turned clockwise by degrees (0, 90, 180 or 270), as a display matrix asks; the
// picture itself at 0 and for a null image.
QImage turnedUpright(QImage picture, int clockwiseDegrees);

// The matrix of a picture whose stream does not say: BT.709 from 720 lines on, BT.601 below.
enum class YuvMatrix { Bt601, Bt709 };
YuvMatrix defaultYuvMatrix(int height);

// The colour-space constant (SWS_CS_ITU601 or SWS_CS_ITU709) and the full-range flag that a frame
// is converted with; exposed for the fixture writer, which must encode with the same choice.
int chosenSwsColorSpace(int avColorSpace, int height);
bool chosenFullRange(int avColorRange);

} // namespace platform::media
