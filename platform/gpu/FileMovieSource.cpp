#include "platform/gpu/FileMovieSource.h"

#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/media/Asset.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/PictureTimes.h"
#include "platform/log/Log.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::gpu {

using media::MediaTime;

namespace {
// Frames converted and waiting for the processing queue: enough to keep the queue busy while the
// next one decodes.
constexpr int kFramesOnQueue = 2;
constexpr auto kWaitSlice = std::chrono::milliseconds(2);

// When a source counts as read whole: of the frames its file holds (its video packets) at most one
// in a hundred may fail to come out of the decoder, and of its sound packets the same share may be
// lost on the way to the writer. A damaged packet that the decoder conceals still gives its frame,
// and a frame or two lost over a long file is no damaged file; a file damaged from some point on
// loses every frame after it, and its movie would be a fraction of the video told as a success.
constexpr int64_t kMissingAllowedPerHundred = 1;

// Why a count delivered falls short of the count asked for (empty when it does not).
QString shortfall(const char* what, int64_t delivered, int64_t askedFor)
{
    const int64_t missing = askedFor - delivered;
    if (missing <= 0 || missing * 100 <= askedFor * kMissingAllowedPerHundred)
        return {};
    return QStringLiteral("%1 of its %2 %3 could not be read").arg(missing).arg(askedFor).arg(QLatin1String(what));
}
} // namespace

FileMovieSource::FileMovieSource(ProcessingQueue& queue, const QUrl& url) : MovieSource(queue), m_url(url) {}

FileMovieSource::~FileMovieSource()
{
    stopReading();
    detachAllTargets();
}

void FileMovieSource::setAudioEncodingTarget(const std::shared_ptr<MovieWriter>& writer)
{
    m_audioTarget = writer;
    if (writer)
        writer->setHasAudioTrack(true);
}

void FileMovieSource::enableSynchronizedEncodingUsingMovieWriter(const std::shared_ptr<MovieWriter>& writer)
{
    m_synchronizedWriter = writer;
}

void FileMovieSource::startProcessing()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_progress = 0.0f;
    m_thread = std::thread([this] { run(); });
}

void FileMovieSource::cancelProcessing()
{
    stopReading();
    m_progress = 0.0f;
    signalEndProcessingToTargets();
}

void FileMovieSource::stopReading()
{
    {
        std::lock_guard lock(m_waitMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Frames already queued see the stop and deliver nothing.
    queue().runSync([] {});
}

media::ExportFailure FileMovieSource::failure() const
{
    std::lock_guard lock(m_waitMutex);
    return m_failureMet;
}

void FileMovieSource::fail(const QString& reason, int errorCode, double dataEndSeconds)
{
    systemLog(platform::logExport(), QStringLiteral("Movie source: %1").arg(reason));
    m_progress = 0.0f;
    const media::ExportFailure failure{media::ExportFailure::Side::Source, errorCode, reason, dataEndSeconds};
    {
        std::lock_guard lock(m_waitMutex);
        m_failureMet = failure;
    }
    if (m_failure)
        m_failure(failure);
}

bool FileMovieSource::targetsTakeDecodedFrames(QSize size) const
{
    const std::vector<ImageConsumer*> consumers = targets();
    return !consumers.empty() && queue().computesOnCpu()
        && std::all_of(consumers.begin(), consumers.end(), [size](const ImageConsumer* c) { return c->takesDecodedFrames(size); });
}

GpuFramePtr FileMovieSource::decodedFrame(media::FramePtr picture, MediaTime time)
{
    const QSize size(picture->width, picture->height);
    if (!targetsTakeDecodedFrames(size))   // the targets changed since it was read
        return uploadFrame(queue(), m_queueConverter.toRgba(picture.get()), time);
    auto frame = std::make_shared<GpuFrame>();
    frame->size = size;
    frame->presentationTime = time;
    frame->decoded = std::move(picture);
    return frame;
}

template <typename Ready>
bool FileMovieSource::waitUntil(Ready ready)
{
    std::unique_lock lock(m_waitMutex);
    while (!m_stop) {
        if (ready())
            return true;
        m_wake.wait_for(lock, kWaitSlice);
    }
    return false;
}

void FileMovieSource::run()
{
    QString error;
    media::InputFormatPtr input = media::openInput(m_url, &error);
    if (!input) {
        fail(QStringLiteral("cannot read %1: %2").arg(m_url.toLocalFile(), error), 0);
        return;
    }
    const int videoIndex = media::bestStream(input.get(), AVMEDIA_TYPE_VIDEO);
    int audioIndex = media::bestStream(input.get(), AVMEDIA_TYPE_AUDIO);
    if (videoIndex < 0) {
        fail(QStringLiteral("%1 has no video track").arg(m_url.toLocalFile()), AVERROR_STREAM_NOT_FOUND);
        return;
    }
    if (m_audioTarget.expired())
        audioIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != videoIndex && int(i) != audioIndex)
            input->streams[i]->discard = AVDISCARD_ALL;

    AVStream* videoStream = input->streams[videoIndex];
    // Automatic threads: an export wants throughput, not first-frame latency.
    media::CodecContextPtr decoder = media::openDecoder(videoStream, 0, &error);
    if (!decoder) {
        fail(QStringLiteral("cannot decode the video of %1: %2").arg(m_url.toLocalFile(), error), AVERROR_DECODER_NOT_FOUND);
        return;
    }
    int rc = 0;
    if (audioIndex >= 0)
        if (auto writer = m_audioTarget.lock())
            writer->setAudioSourceFormat(input->streams[audioIndex]->codecpar, input->streams[audioIndex]->time_base);

    // A file shorter than its index (a download that stopped half-way, or one that shrinks while it
    // is read) fails below: the whole video reaches past its data, as a trim range past it does.
    const int64_t sizeAtOpen = input->pb ? avio_size(input->pb) : -1;
    const MediaTime duration = media::mediaDuration(input.get());
    const float durationSeconds = duration.isNumeric() && duration.value > 0
        ? float(duration.value) / float(duration.timescale) : 0.0f;
    const AVRational videoTimeBase = videoStream->time_base;
    // Frame times on the presentation's timeline, as the player shows them; the sound's too, so that
    // it keeps its place against the pictures.
    const int64_t origin = media::presentationOrigin(input.get());
    const int64_t originPts = av_rescale_q(origin, AV_TIME_BASE_Q, videoTimeBase);
    const int64_t audioOriginPts = audioIndex >= 0
        ? av_rescale_q(origin, AV_TIME_BASE_Q, input->streams[audioIndex]->time_base) : 0;
    const int rotation = media::displayRotation(videoStream);

    media::FrameConverter converter;
    media::PictureTimes pictureTimes;
    media::FramePtr decoded = media::makeFrame();
    media::PacketPtr packet = media::makePacket();
    if (!decoded || !packet) {
        systemLog(platform::logExport(), QStringLiteral("Movie source: cannot read %1: %2")
                      .arg(m_url.toString(), media::avErrorText(AVERROR(ENOMEM))));
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point pacingStart;
    double pacingFirstSeconds = std::nan("");

    auto videoReady = [this] {
        if (m_framesOnQueue >= kFramesOnQueue)
            return false;
        auto writer = m_synchronizedWriter.lock();
        return !writer || writer->isReadyForMoreVideo();
    };
    auto audioReady = [this] {
        auto writer = m_synchronizedWriter.lock();
        return !writer || writer->isReadyForMoreAudio();
    };

    // What the file holds and what of it was handed on (the rule is at kMissingAllowedPerHundred).
    int64_t videoPacketsRead = 0, framesHandedOn = 0;
    int64_t audioPacketsRead = 0, audioPacketsHandedOn = 0;

    // Hands every frame the decoder has ready to the processing queue; false once stopped.
    auto passDecodedFrames = [&]() -> bool {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), decoded.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                systemLog(platform::logExport(), QStringLiteral("Movie source: decoding %1 failed: %2")
                              .arg(m_url.toString(), media::avErrorText(received)));
                return true;
            }
            const int64_t pts = pictureTimes.timeOf(decoded.get(), decoder.get());
            const MediaTime time = pts == AV_NOPTS_VALUE
                ? MediaTime::invalid() : MediaTime::make((pts - originPts) * videoTimeBase.num, videoTimeBase.den);
            // Targets that take the decoder's pictures get them as they are (a clone refers to the
            // same planes); the rest get them converted here.
            auto picture = std::make_shared<media::FramePtr>();
            if (rotation == 0 && m_targetsTakeDecoded && media::RowPairConverter::converts(decoded.get()))
                picture->reset(av_frame_clone(decoded.get()));
            QImage image = *picture ? QImage() : media::turnedUpright(converter.toRgba(decoded.get()), rotation);
            av_frame_unref(decoded.get());
            if (image.isNull() && !*picture)
                continue;
            if (time.isNumeric() && durationSeconds > 0) {
                const float read = (float(time.value) / float(time.timescale)) / durationSeconds;
                // 1 means "every sample read": a frame at or past the stated duration stays below it.
                m_progress = std::min(std::max(read, 0.0f), std::nextafter(1.0f, 0.0f));
            }
            if (playAtActualSpeed() && time.isNumeric()) {
                if (std::isnan(pacingFirstSeconds)) {
                    pacingFirstSeconds = time.seconds();
                    pacingStart = Clock::now();
                }
                const auto due = pacingStart + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(time.seconds() - pacingFirstSeconds));
                std::unique_lock lock(m_waitMutex);
                m_wake.wait_until(lock, due, [this] { return m_stop.load(); });
            }
            if (!waitUntil(videoReady))
                return false;
            ++framesHandedOn;
            ++m_framesOnQueue;
            queue().runAsync([this, image = std::move(image), picture, time, rotation] {
                if (!m_stop) {
                    QElapsedTimer timer;
                    timer.start();
                    if (GpuFramePtr frame = *picture ? decodedFrame(std::move(*picture), time) : uploadFrame(queue(), image, time)) {
                        deliverFrame(frame);
                        m_targetsTakeDecoded = rotation == 0 && targetsTakeDecodedFrames(frame->size);
                    }
                    reportFrameTime(double(timer.nsecsElapsed()) / 1e6);
                }
                --m_framesOnQueue;
                m_wake.notify_all();
            });
        }
    };

    for (;;) {
        if (m_stop)
            return;
        rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            fail(QStringLiteral("reading %1 failed: %2").arg(m_url.toLocalFile(), media::avErrorText(rc)), rc);
            return;
        }
        if (packet->stream_index == videoIndex) {
            ++videoPacketsRead;
            // A decoder with frames waiting takes no packet: hand those on first, then retry.
            while ((rc = avcodec_send_packet(decoder.get(), packet.get())) == AVERROR(EAGAIN))
                if (!passDecodedFrames())
                    return;
            if (rc >= 0)
                pictureTimes.packetSent(packet.get());
            av_packet_unref(packet.get());
            if (rc < 0)
                systemLog(platform::logExport(), QStringLiteral("Movie source: a packet of %1 could not be decoded: %2")
                              .arg(m_url.toString(), media::avErrorText(rc)));
            if (!passDecodedFrames())
                return;
        } else if (packet->stream_index == audioIndex) {
            if (!waitUntil(audioReady))
                return;
            ++audioPacketsRead;
            media::PacketPtr copy(av_packet_clone(packet.get()));
            if (copy) {
                if (copy->pts != AV_NOPTS_VALUE)
                    copy->pts -= audioOriginPts;
                if (copy->dts != AV_NOPTS_VALUE)
                    copy->dts -= audioOriginPts;
            }
            if (!copy) {
                systemLog(platform::logExport(), QStringLiteral("Movie source: an audio packet of %1 was lost: %2")
                              .arg(m_url.toString(), media::avErrorText(AVERROR(ENOMEM))));
            } else if (auto writer = m_audioTarget.lock()) {
                writer->appendAudioPacket(std::move(copy));
                ++audioPacketsHandedOn;
            }
            av_packet_unref(packet.get());
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The demuxer reports the end of a file cut short as its end: the index tells.
    if (const QString cut = media::cutShortOfIndex(input.get(), videoStream); !cut.isEmpty()) {
        const int64_t sizeNow = input->pb ? avio_size(input->pb) : -1;
        const int64_t beyond = media::firstSampleBeyondTheFile(input.get(), videoStream);
        const double dataEnd = beyond == AV_NOPTS_VALUE ? 0.0 : std::max(0.0, double(beyond - originPts) * av_q2d(videoTimeBase));
        fail(QStringLiteral("%1 ends before its last frame%2: %3")
                 .arg(m_url.toLocalFile(),
                      sizeAtOpen >= 0 && sizeNow >= sizeAtOpen ? QStringLiteral(" (incomplete when opened)") : QString(), cut),
             AVERROR_EOF, dataEnd);
        return;
    }
    avcodec_send_packet(decoder.get(), nullptr);
    if (!passDecodedFrames())
        return;
    // A file damaged part-way reads to its end, but its decoder gives no frame for the damage.
    for (const QString& missing : {shortfall("frames", framesHandedOn, videoPacketsRead),
                                   shortfall("sound packets", audioPacketsHandedOn, audioPacketsRead)}) {
        if (!missing.isEmpty()) {
            fail(QStringLiteral("%1 is damaged: %2").arg(m_url.toLocalFile(), missing), AVERROR_INVALIDDATA);
            return;
        }
    }
    // After the last frame on the queue: every sample has been read and handed on.
    queue().runAsync([this] {
        if (m_stop)
            return;
        m_progress = 1.0f;
        signalEndProcessingToTargets();
    });
}

} // namespace platform::gpu
