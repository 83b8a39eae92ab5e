#pragma once
// Converts RGBA pictures to the planar 4:2:0 YUV that the H.264 encoder takes: limited range, the
// BT.601 or BT.709 matrix, each chroma sample the mean of its 2x2 pixels (alpha ignored). The
// export's inverse of FrameConverter, written out because swscale's general path costs a GPU
// export several milliseconds a frame on the thread that feeds the encoder.

#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

namespace platform::media {

// Writes `rgba` (width x height pixels, rows `rgbaStride` bytes apart) into `yuv`, an allocated
// AV_PIX_FMT_YUV420P frame of the same size. Both sides must be even; false (nothing written)
// otherwise or when the frame does not fit.
bool convertRgbaToYuv420(const uint8_t* rgba, int rgbaStride, int width, int height, YuvMatrix matrix,
                         AVFrame* yuv);

// The same conversion a pair of rows at a time, for a caller that makes its rows one by one (a
// stretch that writes the encoder's planes as it goes): exactly the samples convertRgbaToYuv420
// writes for those rows.
class RgbaToYuv420Rows {
public:
    explicit RgbaToYuv420Rows(YuvMatrix matrix);
    // Two rows of `width` RGBA pixels (width even) into two rows of luma and one of each chroma.
    void convert(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* yTop, uint8_t* yBottom,
                 uint8_t* u, uint8_t* v) const;

private:
    // Fixed-point weights, 16 fractional bits (see RgbaToYuv.cpp).
    int m_yr, m_yg, m_yb, m_ur, m_ug, m_ub, m_vr, m_vg, m_vb;
};

} // namespace platform::media
