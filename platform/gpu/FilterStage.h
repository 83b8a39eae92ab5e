#pragma once
// A filter stage: takes frames, renders one or more shader passes over them and hands the result
// to its targets. Every pass renders at the size of the frame it receives, into an RGBA8 frame, so
// every output and every intermediate of a multi-pass stage is clamped to 0..1 and stored with
// 8 bits per channel.
//
// Settings are shader uniforms of the same name, set from any thread; a frame being rendered sees
// either the old or the new value. One stage object may serve several sources in turn (the preview
// and an export).
//
// Stretched delivery: when the last pass can be drawn stretched (a per-pixel pass, or one that
// names a stretched form of its own; see ShaderForm) and every target takes its
// frames stretched to one other size (ImageConsumer::stretchedFrameSize), that pass is drawn
// straight at that size: the same pixels the targets would make of the full-size result, without
// drawing it. Targets that take frames of any size (a preview beside a writer) are left out of that
// choice and get the stretched frames too, which keep the picture's shape in their pictureSize.
//
// On a queue that computes on the CPU (frames in memory) the same passes run as CpuPasses, their
// rows shared out over the queue's row pool; there every last pass can be drawn stretched, and
// where every target takes the stretched frames as an encoder's 4:2:0 planes
// (ImageConsumer::takesYuv420: a writer alone) the last pass writes those planes straight away.
// A stage of one per-pixel pass that so writes planes takes a source's decoded pictures
// (takesDecodedFrames) and converts each row as it uses it; any other decoded frame that reaches
// it is converted whole first.
//
// Frames left out: on the CPU, a target that would leave a frame unused (ImageConsumer::wantsFrameAt:
// a preview between two of its paints) is left out of that frame where another target takes it, and
// the frame is made for the others alone (a writer alone gets the planes).
//
// End of processing: a stage passes the signal on to its own targets only the first time in its
// life that it receives one, and ignores every later one. Each one, though, lets go of the CPU
// passes' picture buffers: a stage lives as long as the catalogue, and would otherwise keep as many
// full-size pictures as its busiest export held at once, for every filter that was ever used.

#include "platform/gpu/ImageGraph.h"
#include "platform/gpu/ShaderPass.h"
#include "platform/media/ImageBuffers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::gpu {

class FilterStage : public ImageOutput, public ImageConsumer {
public:
    ~FilterStage() override;

    void newFrame(const GpuFramePtr& frame) override;
    bool takesDecodedFrames(QSize frameSize) const override;
    void endProcessing() override;

    // Builds the stage's programs and draws each once on a tiny frame, on the processing queue
    // without waiting: a software renderer compiles a program's machine code at its first draw,
    // which would otherwise stall the first frame through the stage. Any thread; call it where
    // the pipeline is set up.
    void prepare();

    // The image buffers the CPU passes hold (idle in their pools or in frames still out). Any
    // thread but the processing queue's own; waits for the queue.
    int cpuBuffersHeld() const;

protected:
    // A pass: its shader (Whole or Pixel form, see ShaderPass.h) and uniforms fixed for that pass.
    struct Pass {
        QString shader;
        ShaderForm form = ShaderForm::Whole;
        UniformValues fixedUniforms = {};
        // A Whole pass that can be drawn stretched: the StretchedRows shader that does it.
        QString stretchedRows = {};
    };
    FilterStage(ProcessingQueue& queue, std::vector<Pass> passes);

    void setSetting(const QByteArray& name, std::vector<float> values);

private:
    UniformValues settings() const;
    UniformValues uniformsOfPass(const UniformValues& common, size_t pass) const;
    void computeOnCpu(const GpuFramePtr& frame);   // processing queue only
    // The result of a frame (an image, or planes of stretchedSize) to the targets; logs a frame
    // that has neither.
    void deliverComputed(const GpuFrame& frame, QImage image, media::FramePtr planes, QSize stretchedSize,
                         const std::vector<ImageConsumer*>& receivers);
    // The targets that get a frame: those that want it, or all where none but they would.
    // Processing queue only.
    std::vector<ImageConsumer*> receiversOf(const GpuFrame& frame) const;
    // Processing queue only, over the given targets.
    static QSize stretchedTargetSize(QSize frameSize, const std::vector<ImageConsumer*>& receivers);
    // True when there are targets and each takes frames of that size as 4:2:0 planes with one
    // matrix, which it sets. Processing queue only.
    static bool targetsTakeYuv420(QSize size, media::YuvMatrix* matrix, const std::vector<ImageConsumer*>& receivers);
    void ensurePasses();   // processing queue only

    std::vector<Pass> m_passSpecs;
    std::vector<std::unique_ptr<ShaderPass>> m_passes;   // processing queue only
    std::unique_ptr<ShaderPass> m_stretchedLastPass;      // processing queue only
    std::vector<media::ImageBuffers> m_cpuImages;         // processing queue only: one per pass
    media::Yuv420Buffers m_cpuPlanes;                      // processing queue only
    media::FrameConverter m_decodedConverter;              // processing queue only
    mutable std::mutex m_settingsMutex;
    UniformValues m_settings;
    std::atomic<bool> m_endPassedOn{false};
};

} // namespace platform::gpu
