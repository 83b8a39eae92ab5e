/*
 * Runs a chain of shader passes over each frame and hands the result to the targets, either on the
 * GPU or on the CPU with the same shaders' CPU forms. newFrame sends frames held in memory to
 * computeOnCpu. Other frames go through ShaderPass objects built on first use, and the last pass
 * is drawn at the size the targets stretch to when they agree on one. Settings sit under a mutex
 * and are copied once per frame, so a change reaches the next frame. On the CPU, targets that all
 * take 4:2:0 planes with one matrix get planes written straight from the last pass.
 */
#include "platform/gpu/FilterStage.h"

#include "platform/gpu/CpuPasses.h"
#include "platform/gpu/RowPool.h"
#include "platform/log/Log.h"
#include "platform/gpu/FramePool.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QOpenGLExtraFunctions>

namespace platform::gpu {

FilterStage::FilterStage(ProcessingQueue& queue, std::vector<Pass> passes)
    : ImageOutput(queue), m_passSpecs(std::move(passes))
{
}

FilterStage::~FilterStage()
{
    detachFromAllOutputs();
    detachAllTargets();
    // Shader programs belong to the queue's context.
    queue().runSync([this] {
        m_passes.clear();
        m_stretchedLastPass.reset();
    });
}

void FilterStage::setSetting(const QByteArray& name, std::vector<float> values)
{
    std::lock_guard lock(m_settingsMutex);
    // A later call for the same name replaces its values whole.
    m_settings[name] = std::move(values);
}

UniformValues FilterStage::settings() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

// A pass's fixed uniforms win over common settings of the same name: common radius 2 with a pass
// fixing radius 1 gives that pass 1.
UniformValues FilterStage::uniformsOfPass(const UniformValues& common, size_t pass) const
{
    UniformValues uniforms = common;
    for (const auto& [name, values] : m_passSpecs[pass].fixedUniforms)
        uniforms[name] = values;
    return uniforms;
}

void FilterStage::ensurePasses()
{
    // Filled only while empty, one ShaderPass per spec in order, so m_passes[i] always draws
    // m_passSpecs[i].
    if (m_passes.empty())
        for (const Pass& pass : m_passSpecs)
            m_passes.push_back(std::make_unique<ShaderPass>(queue(), pass.form, pass.shader));
}

void FilterStage::prepare()
{
    // The destructor's runSync comes after this task, so the stage outlives it.
    queue().runAsync([this] {
        // Builds the passes and draws each one once, every pass from the same 3 x 3 pool frame
        // rather than chained, then waits on glFinish. With no pool, on the CPU, or with no frame,
        // nothing is built.
        FramePool* pool = queue().framePool();
        if (!pool || queue().computesOnCpu())
            return;
        ensurePasses();
        const QSize size(3, 3);   // not a power of two, like the frames
        const GpuFramePtr input = pool->acquire(size);
        if (!input)
            return;
        const UniformValues common = settings();
        for (size_t i = 0; i < m_passes.size(); ++i)
            m_passes[i]->render(*input, size, uniformsOfPass(common, i));
        queue().gl()->glFinish();
    });
}

void FilterStage::newFrame(const GpuFramePtr& frame)
{
    if (!frame)
        return;
    if (frame->inMemory()) {
        computeOnCpu(frame);
        return;
    }
    ensurePasses();
    const UniformValues common = settings();
    const Pass* last = m_passSpecs.empty() ? nullptr : &m_passSpecs.back();
    // Only a last pass of pixel form, or one that has a stretched-rows shader, can be drawn at
    // another size.
    const bool canStretch = last && (last->form == ShaderForm::Pixel || !last->stretchedRows.isEmpty());
    const QSize stretchedSize = canStretch ? stretchedTargetSize(frame->shownSize(), targets()) : QSize();
    // For example, a 1920 x 1080 frame whose targets all stretch to 1280 x 720 has its last pass
    // drawn at 1280 x 720. If they disagree, or want 1920 x 1080, it is drawn as it is.
    const bool stretchLastPass = !stretchedSize.isEmpty() && stretchedSize != frame->size;
    // Built once and kept. Its form is fixed by the last spec at the first frame that stretches.
    if (stretchLastPass && !m_stretchedLastPass)
        m_stretchedLastPass = last->form == ShaderForm::Pixel
            ? std::make_unique<ShaderPass>(queue(), ShaderForm::StretchedPixel, last->shader)
            : std::make_unique<ShaderPass>(queue(), ShaderForm::StretchedRows, last->stretchedRows);
    GpuFramePtr current = frame;
    // A pass that returns no frame ends the chain, and nothing is delivered.
    for (size_t i = 0; i < m_passes.size() && current; ++i) {
        const UniformValues uniforms = uniformsOfPass(common, i);
        GpuFramePtr rendered;
        if (stretchLastPass && i + 1 == m_passes.size())
            rendered = m_stretchedLastPass->render(*current, stretchedSize, uniforms);
        // A shader that cannot be drawn stretched is drawn as it is; the targets stretch it.
        current = rendered ? rendered : m_passes[i]->render(*current, frame->size, uniforms);
    }
    if (current) {
        // An empty pictureSize marks an unstretched result; a stretched one carries the frame's
        // shown size.
        current->pictureSize = current->size == frame->size ? QSize() : frame->shownSize();
        deliverFrame(current);
    }
}

bool FilterStage::takesDecodedFrames(QSize frameSize) const
{
    // The same test computeOnCpu makes before it takes the decoded path: exactly one pass, whose
    // CPU form works per pixel, targets agreeing on a stretched size, and all of them taking 4:2:0
    // planes with one matrix. The pass is made with no uniforms only to ask perPixel.
    if (!queue().computesOnCpu() || m_passSpecs.size() != 1)
        return false;
    const std::unique_ptr<CpuPass> pass = makeCpuPass(m_passSpecs[0].shader, {});
    const std::vector<ImageConsumer*> all = targets();
    const QSize stretchedSize = stretchedTargetSize(frameSize, all);
    media::YuvMatrix matrix{};
    return pass && pass->perPixel() && !stretchedSize.isEmpty() && targetsTakeYuv420(stretchedSize, &matrix, all);
}

void FilterStage::computeOnCpu(const GpuFramePtr& frame)
{
    const UniformValues common = settings();
    const std::vector<ImageConsumer*> receivers = receiversOf(*frame);
    const QSize stretchedSize = stretchedTargetSize(frame->shownSize(), receivers);
    media::YuvMatrix matrix{};
    // Targets that would only turn the stretched result into an encoder's planes get the planes,
    // made from the stretched rows as they come: the RGBA result is never written out.
    const bool toPlanes = !stretchedSize.isEmpty() && targetsTakeYuv420(stretchedSize, &matrix, receivers);
    // One buffer set per pass index, reused from frame to frame.
    m_cpuImages.resize(m_passSpecs.size());
    QImage current = frame->image;
    media::FramePtr planes;
    if (frame->decoded && toPlanes && m_passSpecs.size() == 1) {
        // The decoded picture's rows converted as the pass uses them: no RGBA picture at all.
        const std::unique_ptr<CpuPass> pass = makeCpuPass(m_passSpecs[0].shader, uniformsOfPass(common, 0));
        if (pass && pass->perPixel()) {
            planes = m_cpuPlanes.take(stretchedSize.width(), stretchedSize.height());
            // If the pool has no planes or the render fails, planes is null. deliverComputed then
            // logs the frame as lost and delivers nothing.
            if (planes && !renderDecodedStretchedToYuv420(pass.get(), frame->decoded.get(), planes.get(), matrix,
                                                          queue().rowPool()))
                planes.reset();
            deliverComputed(*frame, QImage(), std::move(planes), stretchedSize, receivers);
            return;
        }
    }
    // A decoded picture that cannot take the direct path is converted to RGBA once, before the
    // first pass.
    if (frame->decoded)
        current = m_decodedConverter.toRgba(frame->decoded.get());
    for (size_t i = 0; i < m_passSpecs.size() && !current.isNull(); ++i) {
        const std::unique_ptr<CpuPass> pass = makeCpuPass(m_passSpecs[i].shader, uniformsOfPass(common, i));
        // A shader with no CPU form drops the frame after logging it.
        if (!pass) {
            systemLog(platform::logGpu(), QStringLiteral("Filter stage: no CPU pass for the shader %1").arg(m_passSpecs[i].shader));
            return;
        }
        const bool last = i + 1 == m_passSpecs.size();
        // The last pass writes the planes itself and leaves no RGBA image, so the output frame
        // carries planes only.
        if (last && toPlanes) {
            planes = m_cpuPlanes.take(stretchedSize.width(), stretchedSize.height());
            if (planes && !renderCpuPassStretchedToYuv420(pass.get(), current, planes.get(), matrix, queue().rowPool()))
                planes.reset();
            current = QImage();
            break;
        }
        // Only the last pass stretches, and only when its input is not already the targets' size.
        const bool stretch = last && !stretchedSize.isEmpty() && stretchedSize != current.size();
        current = stretch ? renderCpuPassStretched(pass.get(), current, stretchedSize, queue().rowPool(), m_cpuImages[i])
                          : renderCpuPass(*pass, current, queue().rowPool(), m_cpuImages[i]);
    }
    deliverComputed(*frame, std::move(current), std::move(planes), stretchedSize, receivers);
}

std::vector<ImageConsumer*> FilterStage::receiversOf(const GpuFrame& frame) const
{
    std::vector<ImageConsumer*> all = targets();
    // With fewer than two targets, that target gets every frame. Otherwise only those wanting this
    // time get it, or all of them when none does.
    if (all.size() < 2)
        return all;
    std::vector<ImageConsumer*> wanting;
    for (ImageConsumer* target : all)
        if (target->wantsFrameAt(frame.presentationTime))
            wanting.push_back(target);
    return wanting.empty() ? all : wanting;
}

void FilterStage::deliverComputed(const GpuFrame& frame, QImage image, media::FramePtr planes, QSize stretchedSize,
                                  const std::vector<ImageConsumer*>& receivers)
{
    // Reached when the pool or render gave nothing.
    if (image.isNull() && !planes) {
        systemLog(platform::logGpu(), QStringLiteral("Filter stage: no memory for the frame at %1 s").arg(frame.presentationTime.seconds()));
        return;
    }
    auto output = std::make_shared<GpuFrame>();
    // Planes are made at the stretched size; an image keeps its own size.
    output->size = planes ? stretchedSize : image.size();
    output->pictureSize = output->size == frame.size ? QSize() : frame.shownSize();
    output->presentationTime = frame.presentationTime;
    output->image = std::move(image);
    output->yuv = std::move(planes);
    deliverFrame(output, receivers);
}

bool FilterStage::targetsTakeYuv420(QSize size, media::YuvMatrix* matrix, const std::vector<ImageConsumer*>& receivers)
{
    bool any = false;
    for (const ImageConsumer* target : receivers) {
        media::YuvMatrix its{};
        // The first receiver sets the matrix, and each later one must report the same. No
        // receivers gives false.
        if (!target->takesYuv420(size, &its) || (any && its != *matrix))
            return false;
        *matrix = its;
        any = true;
    }
    return any;
}

QSize FilterStage::stretchedTargetSize(QSize frameSize, const std::vector<ImageConsumer*>& receivers)
{
    QSize common;
    for (const ImageConsumer* target : receivers) {
        // Targets taking any size do not vote. The rest must agree on one non-empty size, so 1280
        // x 720 twice gives 1280 x 720, while 1280 x 720 and 640 x 360 give an empty size. No
        // voting target also gives an empty size.
        if (target->takesAnyFrameSize())
            continue;
        const QSize size = target->stretchedFrameSize(frameSize);
        if (size.isEmpty() || (common.isValid() && size != common))
            return {};
        common = size;
    }
    return common;
}

int FilterStage::cpuBuffersHeld() const
{
    int held = 0;
    // Counted on the queue, where m_cpuImages is used, so the caller blocks until the queue
    // reaches this task. The planes pool is not counted.
    queue().runSync([this, &held] {
        for (const media::ImageBuffers& images : m_cpuImages)
            held += images.buffersHeld();
    });
    return held;
}

void FilterStage::endProcessing()
{
    // Frames still out keep their buffers until they go. The destructor's runSync comes after
    // this task, so the stage outlives it.
    queue().runAsync([this] {
        for (media::ImageBuffers& images : m_cpuImages)
            images.release();
        m_cpuPlanes.release();
    });
    // Only a call that finds the flag clear signals the targets. Buffers are released on every
    // call.
    if (m_endPassedOn.exchange(true))
        return;
    signalEndProcessingToTargets();
}

} // namespace platform::gpu
