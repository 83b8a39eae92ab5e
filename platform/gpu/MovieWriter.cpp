#include "platform/gpu/MovieWriter.h"

#include "platform/gpu/FramePool.h"
#include "platform/gpu/MovieEncoder.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/gpu/ShaderPass.h"
#include "platform/ui/Log.h"

#include <QCoreApplication>
#include <QObject>
#include <QOpenGLExtraFunctions>
#include <QThread>
#include <cstring>

namespace platform::gpu {

namespace {
// Frames between the processing queue and the encoder that a source may count on; beyond the hard
// limit a frame is left out. The read-back ring keeps this many frames in flight before it maps
// the oldest, so the read-back of one overlaps the rendering of the next.
constexpr int kVideoRoom = 4;
constexpr int kVideoHardLimit = 8;
constexpr int kReadbacksInFlight = 2;
constexpr int kAudioRoom = 64;
constexpr int kAudioHardLimit = 256;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

MovieWriter::MovieWriter(ProcessingQueue& queue, const QString& path, QSize frameSize)
    : m_queue(queue), m_frameSize(frameSize),
      m_encoder(std::make_unique<MovieEncoder>(path, frameSize)),
      m_mainThreadContext(std::make_unique<QObject>())
{
    if (QCoreApplication::instance())
        m_mainThreadContext->moveToThread(QCoreApplication::instance()->thread());
    if (!m_encoder->isValid()) {
        m_state = State::Finished;
        m_finishRequested = true;
        m_finished = true;
    }
}

MovieWriter::~MovieWriter()
{
    detachFromAllOutputs();
    if (!m_finishRequested.exchange(true))
        finishNow();
    m_queue.runSync([this] { releaseGl(); });
}

void MovieWriter::setHasAudioTrack(bool hasAudioTrack)
{
    if (hasAudioTrack && !m_passthroughAudio) {
        systemLog(QStringLiteral("Movie writer: audio is only written as passthrough; it is left out"));
        return;
    }
    m_hasAudioTrack = hasAudioTrack;
}

void MovieWriter::setAudioSourceFormat(const AVCodecParameters* parameters, AVRational timeBase)
{
    if (m_hasAudioTrack)
        m_encoder->setAudioFormat(parameters, timeBase);
}

void MovieWriter::appendAudioPacket(media::PacketPtr packet)
{
    if (!m_hasAudioTrack || m_state != State::Recording || !packet)
        return;
    if (m_encoder->pendingAudio() >= kAudioHardLimit) {
        systemLog(QStringLiteral("Movie writer: audio input not ready, a sample is dropped"));
        return;
    }
    m_encoder->appendAudio(std::move(packet));
}

int MovieWriter::videoInFlight() const
{
    return m_readbacksInFlight + m_encoder->pendingVideo();
}

bool MovieWriter::isReadyForMoreVideo() const
{
    switch (m_state.load()) {
    case State::Idle: return false;
    case State::Finished: return true;   // everything is left out now; never hold a source up
    case State::Recording: break;
    }
    return videoInFlight() < kVideoRoom;
}

bool MovieWriter::isReadyForMoreAudio() const
{
    switch (m_state.load()) {
    case State::Idle: return false;
    case State::Finished: return true;
    case State::Recording: break;
    }
    return !m_hasAudioTrack || m_encoder->pendingAudio() < kAudioRoom;
}

void MovieWriter::startRecording()
{
    State idle = State::Idle;
    m_state.compare_exchange_strong(idle, State::Recording);
}

void MovieWriter::setCompletionBlock(std::function<void()> completion)
{
    std::lock_guard lock(m_completionMutex);
    m_completion = std::move(completion);
}

void MovieWriter::endProcessing()
{
    std::function<void()> completion;
    {
        std::lock_guard lock(m_completionMutex);
        completion = m_completion;
    }
    if (!completion) {
        finishRecording();
        return;
    }
    if (!m_completionRun.exchange(true))
        completion();
}

void MovieWriter::finishRecording()
{
    if (m_finishRequested.exchange(true))
        return;
    if (onMainThread() || !QCoreApplication::instance()) {
        finishNow();
        return;
    }
    QMetaObject::invokeMethod(m_mainThreadContext.get(), [this] { finishNow(); }, Qt::QueuedConnection);
}

void MovieWriter::finishNow()
{
    // Once the queue has run this, no frame is half-way through the writer.
    m_queue.runSync([this] {
        m_state = State::Finished;
        while (!m_pendingReadbacks.empty())
            completeOldestReadback();
    });
    m_encoder->finish();
    m_finished = true;
}

void MovieWriter::newFrame(const GpuFramePtr& frame)
{
    if (!frame || m_state != State::Recording)
        return;
    if (videoInFlight() >= kVideoHardLimit) {
        systemLog(QStringLiteral("Movie writer: video input not ready, the frame at %1 s is dropped")
                      .arg(frame->presentationTime.seconds()));
        return;
    }
    QOpenGLExtraFunctions* f = m_queue.gl();
    FramePool* pool = m_queue.framePool();
    if (!f || !pool)
        return;
    // The whole picture over the whole output: stretched to the frame size. A frame of that size
    // already (handed over stretched, or made so) is read as it is: the stretch would copy it.
    GpuFramePtr scaled = frame;
    if (frame->size != m_frameSize) {
        if (!m_scalePass)
            m_scalePass = std::make_unique<ShaderPass>(m_queue, QStringLiteral("stretch"));
        const UniformValues outputSize{{"outputSize", {float(m_frameSize.width()), float(m_frameSize.height())}}};
        scaled = m_scalePass->render(*frame, m_frameSize, outputSize);
    }
    if (!scaled)
        return;

    Readback readback;
    readback.time = frame->presentationTime;
    if (!m_idleBuffers.empty()) {
        readback.buffer = m_idleBuffers.back();
        m_idleBuffers.pop_back();
    } else {
        f->glGenBuffers(1, &readback.buffer);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffer);
        f->glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(m_frameSize.width()) * m_frameSize.height() * 4,
                        nullptr, GL_STREAM_READ);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, scaled->framebuffer);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffer);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, m_frameSize.width(), m_frameSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    readback.fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    f->glFlush();
    m_pendingReadbacks.push_back(readback);
    ++m_readbacksInFlight;
    while (int(m_pendingReadbacks.size()) > kReadbacksInFlight)
        completeOldestReadback();
}

void MovieWriter::completeOldestReadback()
{
    QOpenGLExtraFunctions* f = m_queue.gl();
    Readback readback = m_pendingReadbacks.front();
    m_pendingReadbacks.pop_front();
    --m_readbacksInFlight;
    f->glClientWaitSync(static_cast<GLsync>(readback.fence), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(5'000'000'000));
    f->glDeleteSync(static_cast<GLsync>(readback.fence));

    const int width = m_frameSize.width(), height = m_frameSize.height();
    media::FramePtr picture = media::makeFrame();
    picture->format = AV_PIX_FMT_RGBA;
    picture->width = width;
    picture->height = height;
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffer);
    const auto* pixels = static_cast<const uchar*>(
        f->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(width) * height * 4, GL_MAP_READ_BIT));
    if (pixels && av_frame_get_buffer(picture.get(), 0) >= 0) {
        for (int y = 0; y < height; ++y)
            std::memcpy(picture->data[0] + ptrdiff_t(y) * picture->linesize[0], pixels + ptrdiff_t(y) * width * 4,
                        size_t(width) * 4);
        m_encoder->appendVideo(std::move(picture), readback.time);
    } else {
        systemLog(QStringLiteral("Movie writer: a frame could not be read back"));
    }
    if (pixels)
        f->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_idleBuffers.push_back(readback.buffer);
}

void MovieWriter::releaseGl()
{
    QOpenGLExtraFunctions* f = m_queue.gl();
    m_scalePass.reset();
    if (!f)
        return;
    for (const Readback& r : m_pendingReadbacks) {
        f->glDeleteSync(static_cast<GLsync>(r.fence));
        f->glDeleteBuffers(1, &r.buffer);
    }
    m_pendingReadbacks.clear();
    for (unsigned buffer : m_idleBuffers)
        f->glDeleteBuffers(1, &buffer);
    m_idleBuffers.clear();
}

} // namespace platform::gpu
