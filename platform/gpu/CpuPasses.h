#pragma once
// The filter stages' passes on the CPU: the formulas of their shaders (resources/shaders), in
// single precision or in exact integer arithmetic where that gives the same 8-bit result, over
// RGBA8888 pictures. Every pass reads 8-bit pixels and writes 8-bit pixels, as the GPU's RGBA8
// frames store them; a read beyond the edge takes the edge pixel.
//
// A pass makes its output one row at a time (CpuPass::row), which lets the stretch draw a pass's
// result straight at another size: each thread makes only the rows the stretch weighs, into a
// few rows of its own, instead of the whole full-size result. The stretch is CpuStretch's.
//
// Threads: a pass is made for one frame and may be read by many threads at once; the functions
// share the rows out over the pool they are given and return when the picture is done.

#include "platform/gpu/CpuStretch.h"
#include "platform/gpu/ShaderPass.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::media {
class ImageBuffers;
}

namespace platform::gpu {

class RowPool;

class CpuPass {
public:
    virtual ~CpuPass() = default;
    // Row y of the pass's output (input.width() pixels, RGBA8) from the input picture.
    virtual void row(const QImage& input, int y, uint8_t* out) const = 0;
    // A pass whose every output pixel comes from its own input pixel alone returns true, and then
    // makes an output row straight from an input row of width pixels with pixels().
    virtual bool perPixel() const { return false; }
    virtual void pixels(const uint8_t* in, int width, uint8_t* out) const
    {
        (void)in, (void)width, (void)out;
    }
};

// The pass of the shader of that name (as FilterStage names its passes), with the uniforms its
// frame is drawn with. Null for a name that has no CPU pass.
std::unique_ptr<CpuPass> makeCpuPass(const QString& shader, const UniformValues& uniforms);

// The pass over the whole picture at its size, into an image from buffers. Null when out of memory.
QImage renderCpuPass(const CpuPass& pass, const QImage& input, RowPool& pool, media::ImageBuffers& buffers);
// The pass's result (the input itself for a null pass) stretched over outputSize, into out (rows
// of outStride bytes).
void renderCpuPassStretched(const CpuPass* pass, const QImage& input, QSize outputSize, uint8_t* out,
                            qsizetype outStride, RowPool& pool);
QImage renderCpuPassStretched(const CpuPass* pass, const QImage& input, QSize outputSize, RowPool& pool,
                              media::ImageBuffers& buffers);
// The same stretched result over the size of yuv (an allocated AV_PIX_FMT_YUV420P frame, even
// sides) written as the encoder's planes (RgbaToYuv's conversion with that matrix), without the
// RGBA picture in between. False, nothing written, for a frame it cannot fill.
bool renderCpuPassStretchedToYuv420(const CpuPass* pass, const QImage& input, AVFrame* yuv, media::YuvMatrix matrix,
                                    RowPool& pool);
// The same from a decoder's 4:2:0 picture (media::RowPairConverter::converts) through a per-pixel
// pass or none: exactly what the above makes of FrameConverter's RGBA picture of it, each thread
// converting only the rows it weighs, into memory of its own. False, nothing written, for a pass
// that is not per-pixel or frames it cannot take.
bool renderDecodedStretchedToYuv420(const CpuPass* pass, const AVFrame* decoded, AVFrame* yuv, media::YuvMatrix matrix,
                                    RowPool& pool);

} // namespace platform::gpu
