#include "platform/gpu/MovieWriter.h"

#include "platform/gpu/CpuPasses.h"
#include "platform/gpu/MovieEncoder.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/gpu/ShaderPass.h"
#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QObject>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace platform::gpu {

namespace {
// Frames between the processing queue and the encoder that a source may count on (being read back
// or waiting for the encoder); beyond the hard limit a frame is left out.
constexpr int kVideoRoom = 4;
constexpr int kVideoHardLimit = 8;
constexpr int kAudioRoom = 64;
constexpr int kAudioHardLimit = 256;
// R, G, B = 0 and A = 255 in an RGBA pixel read as a little-endian word.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

MovieWriter::MovieWriter(ProcessingQueue& queue, const QString& path, QSize frameSize)
    : m_queue(queue), m_frameSize(frameSize),
      m_encoder(std::make_unique<MovieEncoder>(path, frameSize)),
      m_readback(std::make_unique<ProcessingQueue>(QStringLiteral("GPU read-back"))),
      m_mainThreadContext(std::make_unique<QObject>())
{
    if (QCoreApplication::instance())
        m_mainThreadContext->moveToThread(QCoreApplication::instance()->thread());
    if (!m_encoder->isValid()) {
        m_state = State::Finished;
        m_finished = true;
    }
}

MovieWriter::~MovieWriter()
{
    detachFromAllOutputs();
    end(Ending::Cancel);
    releaseReadback();
}

void MovieWriter::releaseReadback()
{
    if (!m_readback)
        return;
    // The last handle may go on a source's thread; the read-back queue's surface must be
    // destroyed on the main thread, and nothing of this writer is left in the queue now.
    if (onMainThread() || !QCoreApplication::instance())
        m_readback.reset();
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [queue = m_readback.release()] { delete queue; }, Qt::QueuedConnection);
}

void MovieWriter::setHasAudioTrack(bool hasAudioTrack)
{
    if (hasAudioTrack && !m_passthroughAudio) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: audio is only written as passthrough; it is left out"));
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
        systemLog(platform::logExport(), QStringLiteral("Movie writer: audio input not ready, a sample is dropped"));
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
    if (m_finished)
        return;
    if (onMainThread() || !QCoreApplication::instance()) {
        end(Ending::Finish);
        return;
    }
    QMetaObject::invokeMethod(m_mainThreadContext.get(), [this] { end(Ending::Finish); }, Qt::QueuedConnection);
}

void MovieWriter::cancelRecording()
{
    end(Ending::Cancel);
}

bool MovieWriter::isCompleted() const
{
    return m_finished && m_encoder->isComplete();
}

bool MovieWriter::isMovieEnded() const
{
    return m_finished && (m_encoder->isEnded() || !m_encoder->isValid());
}

void MovieWriter::setMovieEndedBlock(std::function<void()> ended)
{
    m_finishesInBackground = bool(ended);
    if (!ended)
        return;
    // Handed to the main thread on its own: the writer may be gone by the time it runs. Moved,
    // never copied, on the encoder's thread: the block's captures are only ever touched on the
    // main thread, where they were made.
    m_encoder->setEndHandler([ended = std::move(ended)]() mutable {
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(ended), Qt::QueuedConnection);
    });
}

QString MovieWriter::errorText() const
{
    return m_encoder->errorText();
}

media::ExportFailure MovieWriter::failure() const
{
    return m_encoder->failure();
}

void MovieWriter::setFailureBlock(std::function<void(const media::ExportFailure&)> failure)
{
    m_encoder->setFailureHandler(std::move(failure));
}

void MovieWriter::end(Ending ending)
{
    std::lock_guard lock(m_endMutex);
    if (m_finished) {
        // A movie still being finished on the encoder's thread stops; its part file goes.
        if (ending == Ending::Cancel && !m_encoder->isEnded())
            m_encoder->cancel();
        return;
    }
    // Once the processing queue has run this, no frame goes to the read-back any more; once the
    // read-back has run its empty task, every frame is with the encoder.
    m_queue.runSync([this] { m_state = State::Finished; });
    m_readback->runSync([] {});
    if (ending == Ending::Finish && m_finishesInBackground)
        m_encoder->finishInBackground();
    else if (ending == Ending::Finish)
        m_encoder->finish();
    else
        m_encoder->cancel();
    // What only frames needed goes now: a writer is often kept well after its movie has ended.
    m_queue.runSync([this] {
        m_scalePass.reset();
        m_stretchedImages = {};
        m_stretchedPlanes = {};
        m_decodedConverter = {};
    });
    m_readback->runSync([this] {
        if (QOpenGLExtraFunctions* f = m_readback->gl())
            f->glDeleteFramebuffers(1, &m_readFramebuffer);
        m_readFramebuffer = 0;
        m_pictureBuffers.reset();
    });
    // Its GL thread and context go too: a writer is often kept well after its movie has ended.
    releaseReadback();
    m_finished = true;
}

void MovieWriter::newFrame(const GpuFramePtr& frame)
{
    if (!frame || m_state != State::Recording)
        return;
    if (videoInFlight() >= kVideoHardLimit) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: video input not ready, the frame at %1 s is dropped")
                      .arg(frame->presentationTime.seconds()));
        return;
    }
    if (frame->inMemory()) {
        writeFromMemory(*frame);
        return;
    }
    QOpenGLExtraFunctions* f = m_queue.gl();
    if (!f)
        return;
    // The whole picture, fitted inside the output. A frame of the fitted size already (handed over
    // stretched, or made so) is read as it is: the stretch would copy it.
    GpuFramePtr scaled = frame;
    const QSize fitted = fittedSize(frame->shownSize());
    if (frame->size != fitted) {
        if (!m_scalePass)
            m_scalePass = std::make_unique<ShaderPass>(m_queue, ShaderForm::Stretch);
        scaled = m_scalePass->render(*frame, fitted, {});
    }
    if (!scaled)
        return;

    // Queued GL work is not done yet: the read-back waits for this fence on its own thread.
    void* fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    f->glFlush();
    ++m_readbacksInFlight;
    m_readback->runAsync([this, scaled = std::move(scaled), fence, time = frame->presentationTime]() mutable {
        readBack(scaled, fence, time);
        scaled.reset();   // the texture goes back to the processing queue's pool
        --m_readbacksInFlight;
    });
}

bool MovieWriter::takesYuv420(QSize frameSize, media::YuvMatrix* matrix) const
{
    if (frameSize != m_frameSize)
        return false;
    *matrix = m_encoder->yuvMatrix();
    return true;
}

bool MovieWriter::takesDecodedFrames(QSize frameSize) const
{
    return m_queue.computesOnCpu() && fittedSize(frameSize) == m_frameSize;
}

void MovieWriter::writeFromMemory(const GpuFrame& frame)
{
    media::FramePtr picture;
    if (frame.yuv) {
        if (frame.size == m_frameSize)
            picture.reset(av_frame_clone(frame.yuv.get()));
    } else if (frame.decoded) {
        if (fittedSize(frame.size) == m_frameSize) {
            picture = m_stretchedPlanes.take(m_frameSize.width(), m_frameSize.height());
            if (picture && !renderDecodedStretchedToYuv420(nullptr, frame.decoded.get(), picture.get(),
                                                           m_encoder->yuvMatrix(), m_queue.rowPool()))
                picture.reset();
        }
        if (!picture)
            picture = rgbaPicture(m_decodedConverter.toRgba(frame.decoded.get()), frame.shownSize());
    } else if (fittedSize(frame.shownSize()) == m_frameSize && frame.size != m_frameSize) {
        picture = m_stretchedPlanes.take(m_frameSize.width(), m_frameSize.height());
        if (picture && !renderCpuPassStretchedToYuv420(nullptr, frame.image, picture.get(), m_encoder->yuvMatrix(),
                                                       m_queue.rowPool()))
            picture.reset();
    } else {
        picture = rgbaPicture(frame.image, frame.shownSize());
    }
    if (!picture) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: no memory for the frame at %1 s").arg(frame.presentationTime.seconds()));
        return;
    }
    m_encoder->appendVideo(std::move(picture), frame.presentationTime);
}

media::FramePtr MovieWriter::rgbaPicture(const QImage& frameImage, QSize shownSize)
{
    const QSize fitted = fittedSize(shownSize);
    QImage image = frameImage.size() == fitted || frameImage.isNull()
        ? frameImage
        : renderCpuPassStretched(nullptr, frameImage, fitted, m_queue.rowPool(), m_stretchedImages);
    if (!image.isNull() && fitted != m_frameSize)
        image = centredOnBlack(image);
    media::FramePtr picture = media::makeFrame();
    if (image.isNull() || !picture)
        return nullptr;
    // The encoder reads the image's own pixels; the buffer keeps a copy of the handle alive.
    auto held = std::make_unique<QImage>(image);
    picture->buf[0] = av_buffer_create(const_cast<uint8_t*>(image.constBits()), size_t(image.sizeInBytes()),
                                       [](void* handle, uint8_t*) { delete static_cast<QImage*>(handle); },
                                       held.get(), AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0])
        return nullptr;
    held.release();
    picture->format = AV_PIX_FMT_RGBA;
    picture->width = m_frameSize.width();
    picture->height = m_frameSize.height();
    picture->data[0] = picture->buf[0]->data;
    picture->linesize[0] = int(image.bytesPerLine());
    return picture;
}

void MovieWriter::readBack(const GpuFramePtr& frame, void* fence, media::MediaTime time)
{
    QOpenGLExtraFunctions* f = m_readback->gl();
    if (!f) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: no OpenGL context to read frames back with"));
        return;
    }
    // Sync objects are shared between the contexts; the processing queue flushed after this one.
    f->glClientWaitSync(static_cast<GLsync>(fence), 0, GLuint64(5'000'000'000));
    f->glDeleteSync(static_cast<GLsync>(fence));
    media::FramePtr picture = makePicture();
    if (!picture) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: no memory for the frame at %1 s").arg(time.seconds()));
        return;
    }
    // A picture narrower or lower than the frame sits in its middle, on black.
    const QSize size = frame->size.boundedTo(m_frameSize);
    const int left = (m_frameSize.width() - size.width()) / 2;
    const int top = (m_frameSize.height() - size.height()) / 2;
    uint8_t* origin = picture->data[0] + ptrdiff_t(top) * picture->linesize[0] + ptrdiff_t(left) * 4;
    if (size != m_frameSize) {
        for (int y = 0; y < m_frameSize.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture->data[0] + ptrdiff_t(y) * picture->linesize[0]);
            std::fill(row, row + m_frameSize.width(), kOpaqueBlack);
        }
    }
    if (!m_readFramebuffer)
        f->glGenFramebuffers(1, &m_readFramebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame->texture, 0);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, picture->linesize[0] / 4);
    f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, origin);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (f->glGetError() != GL_NO_ERROR) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: the frame at %1 s could not be read back").arg(time.seconds()));
        return;
    }
    m_encoder->appendVideo(std::move(picture), time);
}

QImage MovieWriter::centredOnBlack(const QImage& picture) const
{
    QImage frame(m_frameSize, QImage::Format_RGBA8888);
    if (frame.isNull())
        return frame;
    frame.fill(QColor(0, 0, 0, 255));
    const int left = (m_frameSize.width() - picture.width()) / 2;
    const int top = (m_frameSize.height() - picture.height()) / 2;
    const int rowBytes = std::min(picture.width(), m_frameSize.width()) * 4;
    for (int y = 0; y < std::min(picture.height(), m_frameSize.height()); ++y)
        std::memcpy(frame.scanLine(top + y) + ptrdiff_t(left) * 4, picture.constScanLine(y), size_t(rowBytes));
    return frame;
}

QSize MovieWriter::fittedSize(QSize picture) const
{
    const qint64 frameW = m_frameSize.width(), frameH = m_frameSize.height();
    const qint64 w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0 || w * frameH == h * frameW)
        return m_frameSize;
    // To the nearest even side, never past the frame.
    auto even = [](qint64 numerator, qint64 denominator, qint64 limit) {
        const qint64 halves = (numerator + denominator) / (2 * denominator);
        return int(std::clamp<qint64>(2 * halves, 2, limit));
    };
    if (w * frameH > h * frameW)   // wider than the frame: the width limits
        return QSize(int(frameW), even(frameW * h, w, frameH));
    return QSize(even(frameH * w, h, frameW), int(frameH));
}

media::FramePtr MovieWriter::makePicture()
{
    const int lineSize = m_frameSize.width() * 4;
    const size_t bytes = size_t(lineSize) * size_t(m_frameSize.height());
    if (!m_pictureBuffers)
        m_pictureBuffers.reset(av_buffer_pool_init(bytes, av_buffer_alloc));
    media::FramePtr picture = media::makeFrame();
    if (!m_pictureBuffers || !picture || !(picture->buf[0] = av_buffer_pool_get(m_pictureBuffers.get())))
        return nullptr;
    picture->format = AV_PIX_FMT_RGBA;
    picture->width = m_frameSize.width();
    picture->height = m_frameSize.height();
    picture->data[0] = picture->buf[0]->data;
    picture->linesize[0] = lineSize;
    return picture;
}

} // namespace platform::gpu
