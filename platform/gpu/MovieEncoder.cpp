/*
 * Runs the movie writer's worker thread: the appends and the end request push items onto a locked
 * queue, and run() takes them in order, turning pictures into H.264 packets and audio into muxed
 * samples. Nothing is written until two pictures arrive. Their gap sets the encoder's frame rate,
 * and startFile() then writes the header and flushes the audio held meanwhile. closeFile() runs
 * once, on the finish item: it flushes the encoders, writes the trailer and commits or discards
 * the part file. Failures go through failWith(), which keeps only the first and marks the movie
 * broken, so later steps return early.
 */
#include "platform/gpu/MovieEncoder.h"

#include "platform/media/RgbaToYuv.h"
#include "platform/log/Log.h"

#include <QFile>

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::gpu {

using media::MediaTime;

namespace {

// The time in a time base, rounded to the nearest tick.
int64_t ticks(const MediaTime& t, AVRational timeBase)
{
    // For example 450 at timescale 600 (0.75 s) into 1/90000 gives 67500.
    return av_rescale_q(t.value, AVRational{1, t.timescale}, timeBase);
}

MediaTime packetTime(const AVPacket* packet, AVRational timeBase)
{
    // Falls back to the decoding time when the packet has no presentation time.
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // A time base with no positive denominator cannot become a timescale, so the time is reported
    // invalid.
    if (pts == AV_NOPTS_VALUE || timeBase.den <= 0)
        return MediaTime::invalid();
    // For example pts 48000 in 1/48000 gives 48000/48000, one second.
    return MediaTime::make(pts * timeBase.num, timeBase.den);
}

} // namespace

MovieEncoder::MovieEncoder(const QString& path, QSize frameSize)
    : m_path(path), m_frameSize(frameSize), m_part(path)
{
    // FFmpeg opens the part file, not the final path; m_path only names the movie in log lines.
    const QByteArray name = QFile::encodeName(m_part.path());
    AVFormatContext* raw = nullptr;
    int rc = 0;
    // Checked in order: the part file, then the size (4:2:0 halves both dimensions, so 1921x1080
    // is refused), then the muxer and the file.
    if (!m_part.isOpen()) {
        failWith(Side::Destination, m_part.errorText(), AVERROR(m_part.errorNumber()));
    } else if (frameSize.isEmpty() || frameSize.width() % 2 || frameSize.height() % 2) {
        failWith(Side::Program, QStringLiteral("frame size %1x%2 is not an even, non-empty size").arg(frameSize.width()).arg(frameSize.height()));
    } else if ((rc = avformat_alloc_output_context2(&raw, av_guess_format("mov", nullptr, nullptr), nullptr,
                                                    name.constData())) < 0 || !raw) {
        fail(Side::Program, QStringLiteral("cannot make a QuickTime muxer"), rc);
    } else {
        // The context is owned before avio_open, so the reset below frees it if opening fails.
        m_output.reset(raw);
        if ((rc = avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE)) < 0)
            fail(Side::Destination, QStringLiteral("cannot create the file"), rc);
        else
            m_valid = true;
    }
    // A writer that cannot start keeps neither the context nor the part file.
    if (!m_valid) {
        m_output.reset();
        m_part.discard();
    }
    // failWith has already set this on every failure path; for a valid writer it clears it.
    m_broken = !m_valid;
    // The thread starts even for an invalid writer, so the finish item is still consumed, m_ended
    // becomes true and the end handler runs.
    m_thread = std::thread([this] { run(); });
}

MovieEncoder::~MovieEncoder()
{
    // cancel discards the part file and queues the finish item, so run() drops whatever is queued
    // and returns; join then waits for it.
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void MovieEncoder::fail(Side side, const QString& what, int errorCode)
{
    failWith(side, QStringLiteral("%1: %2").arg(what, media::avErrorText(errorCode)), errorCode);
}

void MovieEncoder::failWith(Side side, const QString& message, int errorCode)
{
    // Every failure is logged, including those after the first.
    systemLog(platform::logExport(), QStringLiteral("Movie writer %1: %2").arg(m_path, message));
    // Read before m_broken is set: a failure after an earlier break, or after the m_broken set in
    // startFile, never reaches the handler.
    const bool first = !m_broken;
    m_broken = true;
    std::function<void(const media::ExportFailure&)> handler;
    media::ExportFailure failure{side, errorCode, message};
    {
        std::lock_guard lock(m_mutex);
        // Only the first failure is stored and reported; later ones are only logged.
        if (!m_failure.isEmpty())
            return;
        m_failure = failure;
        // No handler exists yet for failures raised in the constructor, and a cancelled movie
        // reports none.
        if (first && !m_cancelled)
            handler = m_failureHandler;
    }
    // Called outside the lock, so the handler may call failure() or other locked members without
    // deadlocking on m_mutex.
    if (handler)
        handler(failure);
}

void MovieEncoder::setFailureHandler(std::function<void(const media::ExportFailure&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_failureHandler = std::move(handler);
}

media::ExportFailure MovieEncoder::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

namespace {
// The audio codecs a QuickTime movie carries as they are; the rest are re-encoded. AAC in ADTS
// frames (a transport stream's, without a configuration the movie could state) is re-encoded too.
bool quickTimeCarries(const AVCodecParameters* parameters)
{
    if (parameters->codec_id == AV_CODEC_ID_AAC && parameters->extradata_size == 0)
        return false;
    switch (parameters->codec_id) {
    case AV_CODEC_ID_AAC: case AV_CODEC_ID_MP3: case AV_CODEC_ID_MP2: case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_ALAC: case AV_CODEC_ID_PCM_S16LE: case AV_CODEC_ID_PCM_S16BE: case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE: case AV_CODEC_ID_PCM_F32LE: case AV_CODEC_ID_PCM_F32BE:
        return true;
    default:
        return false;
    }
}
} // namespace

void MovieEncoder::setAudioFormat(const AVCodecParameters* parameters, AVRational timeBase)
{
    std::lock_guard lock(m_mutex);
    // Only the first non-null format before the end counts. A format set after the header has no
    // stream, so writeAudio drops its packets.
    if (m_audioParameters || !parameters || m_finishing)
        return;
    std::unique_ptr<media::AudioTranscoder> transcoder;
    if (!quickTimeCarries(parameters)) {
        transcoder = std::make_unique<media::AudioTranscoder>();
        QString error;
        // Tells the transcoder whether the muxer wants the codec configuration in a global header.
        const bool globalHeader = m_output && (m_output->oformat->flags & AVFMT_GLOBALHEADER);
        if (!transcoder->open(parameters, timeBase, globalHeader, &error)) {
            systemLog(platform::logExport(), QStringLiteral("Movie writer %1: the sound is left out: %2").arg(m_path, error));
            // The movie goes on without sound: with no parameters no stream is added, and packets
            // appended later are dropped in writeAudio.
            return;
        }
        systemLog(platform::logExport(), QStringLiteral("Movie writer %1: the %2 sound is re-encoded as AAC, which a QuickTime movie carries")
                      .arg(m_path, QString::fromUtf8(avcodec_get_name(parameters->codec_id))));
    }
    // The track's parameters come from the AAC encoder when re-encoding, otherwise from the source
    // unchanged.
    m_audioParameters.reset(avcodec_parameters_alloc());
    const int rc = !m_audioParameters ? AVERROR(ENOMEM)
        : transcoder ? avcodec_parameters_from_context(m_audioParameters.get(), transcoder->encoder())
                     : avcodec_parameters_copy(m_audioParameters.get(), parameters);
    if (rc < 0) {
        m_audioParameters.reset();
        return;
    }
    // The time base the written packets carry, used by writeAudio and startFile to read their
    // times.
    m_audioTimeBase = transcoder ? transcoder->encoder()->time_base : timeBase;
    m_audioTranscoder = std::move(transcoder);
}

void MovieEncoder::appendVideo(media::FramePtr picture, MediaTime presentationTime)
{
    {
        std::lock_guard lock(m_mutex);
        // After the end is queued, pictures are dropped and not counted.
        if (m_finishing)
            return;
        m_items.push_back(Item{std::move(picture), presentationTime, nullptr});
        // Decremented by run() only after the item is handled, so the count covers queued and
        // in-progress pictures.
        ++m_pendingVideo;
    }
    m_wake.notify_one();
}

void MovieEncoder::appendAudio(media::PacketPtr packet)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing)
            return;
        // An item with only a packet; run() tells items apart by which pointer is set.
        m_items.push_back(Item{nullptr, {}, std::move(packet)});
        ++m_pendingAudio;
    }
    m_wake.notify_one();
}

void MovieEncoder::queueEnd()
{
    {
        std::lock_guard lock(m_mutex);
        // Only the first call pushes the finish item, so finish, finishInBackground, cancel and
        // the destructor may all call this.
        if (!m_finishing) {
            m_finishing = true;
            Item last;
            last.finish = true;
            // At the back of the queue, so everything appended before it is handled (or dropped,
            // if cancelled) before the file closes.
            m_items.push_back(std::move(last));
        }
    }
    m_wake.notify_one();
}

void MovieEncoder::finish()
{
    queueEnd();
    // A thread cannot join itself, so a call from a handler on the encoder's thread only queues
    // the end; once joined, later calls skip the join.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void MovieEncoder::setEndHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_endHandler = std::move(handler);
}

void MovieEncoder::finishInBackground()
{
    queueEnd();
}

void MovieEncoder::cancel()
{
    {
        std::lock_guard lock(m_partMutex);
        // Set under m_partMutex, which closeFile also holds to commit, so the part is either
        // committed before this or never after the discard.
        m_cancelled = true;
        // The part file goes now; the encoder may still be busy with a picture (x264 ends its
        // frames in flight before it closes), and the caller, often the window, does not wait for it.
        m_part.discard();
    }
    queueEnd();
}

void MovieEncoder::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            // The wait has no timeout; the thread ends only on the finish item, which the
            // destructor guarantees through cancel.
            m_wake.wait(lock, [this] { return !m_items.empty(); });
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        if (item.finish) {
            closeFile();
            m_ended = true;
            std::function<void()> ended;
            {
                std::lock_guard lock(m_mutex);
                // Moved out under the lock so the handler runs once, and called without the lock
                // held.
                ended = std::move(m_endHandler);
            }
            if (ended)
                ended();
            return;
        }
        // A cancelled movie drops what is still queued.
        if (item.picture) {
            if (!m_cancelled)
                handleVideo(std::move(item.picture), item.time);
            // Counted down even when dropped, so pendingVideo reaches zero after a cancel.
            --m_pendingVideo;
        } else if (item.packet) {
            if (!m_cancelled)
                handleAudio(std::move(item.packet));
            --m_pendingAudio;
        }
    }
}

void MovieEncoder::handleVideo(media::FramePtr picture, MediaTime time)
{
    if (m_broken)
        return;
    if (!time.isNumeric()) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: frame left out, its time is not valid"));
        return;
    }
    // While the first picture is held, no picture has been encoded, so the held one is the
    // previous. A second picture at the same time is dropped and the first waits for a later one.
    const MediaTime previous = m_firstPicture ? m_firstPictureTime : m_lastVideoTime;
    if (previous.isValid() && compare(time, previous) <= 0) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: frame at %1 s left out, its time repeats or goes back")
                      .arg(time.seconds()));
        return;
    }
    if (!m_headerWritten) {
        if (!m_firstPicture) {
            // Held until the next picture shows the frame rate the encoder is told.
            m_firstPicture = std::move(picture);
            m_firstPictureTime = time;
            return;
        }
        // The gap between the first two pictures sets the rate: 0 and 1/30 s give av_d2q(30.0,
        // 100000), 30/1; 0 and 0.04 s give 25/1.
        const double interval = time.seconds() - m_firstPictureTime.seconds();
        if (!startFile(av_d2q(1.0 / interval, 100000)))
            return;
        encodePicture(m_firstPicture.get(), m_firstPictureTime);
        m_firstPicture.reset();
    }
    encodePicture(picture.get(), time);
}

void MovieEncoder::handleAudio(media::PacketPtr packet)
{
    if (m_broken)
        return;
    // Passthrough: the packet is muxed as it came.
    if (!m_audioTranscoder) {
        queueAudioForFile(std::move(packet));
        return;
    }
    std::deque<media::PacketPtr> encoded;
    // A transcoding error is logged, not a movie failure; whatever packets it produced are still
    // written.
    if (const int rc = m_audioTranscoder->transcode(packet.get(), encoded); rc < 0)
        systemLog(platform::logExport(), QStringLiteral("Movie writer %1: re-encoding the sound failed: %2").arg(m_path, media::avErrorText(rc)));
    for (media::PacketPtr& aac : encoded)
        queueAudioForFile(std::move(aac));
}

void MovieEncoder::queueAudioForFile(media::PacketPtr packet)
{
    // Before the header there is no stream and no session start, so packets wait in m_earlyAudio.
    if (!m_headerWritten) {
        m_earlyAudio.push_back(std::move(packet));
        return;
    }
    writeAudio(std::move(packet));
}

bool MovieEncoder::startFile(AVRational frameRate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        failWith(Side::Program, QStringLiteral("libx264 is not available"));
        return false;
    }
    // Zero when closeFile starts a movie with no picture held.
    const MediaTime first = m_firstPicture ? m_firstPictureTime : MediaTime::zero();
    m_video.reset(avcodec_alloc_context3(codec));
    if (!m_video) {
        fail(Side::Program, QStringLiteral("cannot make the H.264 encoder"), AVERROR(ENOMEM));
        return false;
    }
    m_video->width = m_frameSize.width();
    m_video->height = m_frameSize.height();
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    // The first picture's own timescale, so its times map to whole ticks: timescale 90000 gives
    // 1/90000; a timescale that is not positive gives 1/600.
    m_video->time_base = AVRational{1, first.timescale > 0 ? first.timescale : 600};
    // A rate with a part that is not positive falls back to 30/1.
    m_video->framerate = frameRate.num > 0 && frameRate.den > 0 ? frameRate : AVRational{30, 1};
    m_video->thread_count = 0;   // libx264's own automatic threads, as its defaults have them
    // Tagged with the matrix the pictures are converted with (the same choice the decoder makes).
    const bool hd = yuvMatrix() == media::YuvMatrix::Bt709;
    m_video->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    m_video->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    m_video->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    m_video->color_range = AVCOL_RANGE_MPEG;
    QString error;
    m_videoStream = media::openEncoderStream(m_video.get(), m_output.get(), QStringLiteral("H.264"),
                                             QStringLiteral("video"), &error);
    // This path logs and sets m_broken itself, so nothing is stored in failure() and the handler
    // is not called.
    if (!m_videoStream) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer %1: %2").arg(m_path, error));
        m_broken = true;
        return false;
    }
    int rc = 0;

    // Copied under the lock for reading the early packets' times below.
    AVRational audioTimeBase{0, 1};
    bool audioAdded = true;
    {
        std::lock_guard lock(m_mutex);
        if (m_audioParameters) {
            m_audioStream = avformat_new_stream(m_output.get(), nullptr);
            audioAdded = m_audioStream
                && (rc = avcodec_parameters_copy(m_audioStream->codecpar, m_audioParameters.get())) >= 0;
            if (audioAdded) {
                // Zero lets the mov muxer choose the tag for the codec instead of the source
                // container's.
                m_audioStream->codecpar->codec_tag = 0;
                m_audioStream->time_base = m_audioTimeBase;
                audioTimeBase = m_audioTimeBase;
            }
        }
    }
    if (!audioAdded) {
        fail(Side::Program, QStringLiteral("cannot add the audio track"), rc);
        return false;
    }

    // The reusable RGBA conversion target, allocated once at the frame size.
    m_yuv = media::makeFrame();
    if (!m_yuv) {
        failWith(Side::Program, QStringLiteral("cannot convert pictures for the encoder"));
        return false;
    }
    m_yuv->format = AV_PIX_FMT_YUV420P;
    m_yuv->width = m_frameSize.width();
    m_yuv->height = m_frameSize.height();
    if ((rc = av_frame_get_buffer(m_yuv.get(), 0)) < 0) {
        fail(Side::Program, QStringLiteral("cannot allocate a picture"), rc);
        return false;
    }

    // A fragment every second: an interrupted file keeps everything up to its last fragment.
    media::Dictionary options;
    // delay_moov: the moov waits for the first fragment, so its edit list can start the movie at
    // the first picture's time even though B-frames make the first decoding time earlier.
    options.set("movflags", "delay_moov+default_base_moof+frag_keyframe");
    // In microseconds; frag_keyframe also lets fragments start at keyframes.
    options.set("frag_duration", "1000000");
    rc = avformat_write_header(m_output.get(), options.address());
    if (rc < 0) {
        fail(Side::Destination, QStringLiteral("cannot write the header"), rc);
        return false;
    }
    m_headerWritten = true;

    // The session starts at the earliest sample: the first picture or audio that came before it.
    m_sessionStart = first;
    // For example, a first picture at 2.0 s and early audio at 1.98 s start the session at 1.98 s,
    // so the picture lands at 0.02 s.
    for (const media::PacketPtr& packet : m_earlyAudio) {
        const MediaTime t = packetTime(packet.get(), audioTimeBase);
        if (t.isNumeric() && compare(t, m_sessionStart) < 0)
            m_sessionStart = t;
    }
    std::deque<media::PacketPtr> early;
    // Swapped out first so m_earlyAudio is empty while the packets are written.
    early.swap(m_earlyAudio);
    for (media::PacketPtr& packet : early)
        writeAudio(std::move(packet));
    return true;
}

void MovieEncoder::encodePicture(const AVFrame* picture, MediaTime time)
{
    if (m_broken)
        return;
    // Relative to the session start, in encoder ticks: 2.0 s minus 1.98 s at 1/600 gives 1200 -
    // 1188 = 12.
    const int64_t pts = ticks(time, m_video->time_base) - ticks(m_sessionStart, m_video->time_base);
    // Distinct times can round to one tick, and the encoder needs rising pts, so the later one is
    // dropped.
    if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: frame at %1 s left out, its time repeats").arg(time.seconds()));
        return;
    }
    int rc = 0;
    AVFrame* input = m_yuv.get();
    media::FramePtr planes;
    if (picture->format == AV_PIX_FMT_YUV420P) {
        // Converted already: a new reference to the same planes carries this frame's time.
        planes.reset(av_frame_clone(picture));
        if (!planes || picture->width != m_frameSize.width() || picture->height != m_frameSize.height()) {
            systemLog(platform::logExport(), QStringLiteral("Movie writer: the frame at %1 s could not be taken").arg(time.seconds()));
            return;
        }
        input = planes.get();
    } else {
        // The encoder may still hold a reference to the previous picture in m_yuv; making it
        // writable gives new buffers instead of overwriting those.
        if ((rc = av_frame_make_writable(m_yuv.get())) < 0) {
            fail(Side::Program, QStringLiteral("cannot reuse a picture"), rc);
            return;
        }
        if (!media::convertRgbaToYuv420(picture->data[0], picture->linesize[0], picture->width, picture->height,
                                        yuvMatrix(), m_yuv.get())) {
            systemLog(platform::logExport(), QStringLiteral("Movie writer: the frame at %1 s could not be converted").arg(time.seconds()));
            return;
        }
    }
    input->pts = pts;
    if ((rc = avcodec_send_frame(m_video.get(), input)) < 0) {
        fail(Side::Program, QStringLiteral("cannot encode a frame"), rc);
        return;
    }
    // Updated only after the encoder accepted the frame, so a dropped or refused frame does not
    // move the bar for the next.
    m_lastVideoPts = pts;
    m_lastVideoTime = time;
    // Draining after each send writes packets as the encoder releases them.
    drainEncoder();
}

void MovieEncoder::drainEncoder()
{
    media::PacketPtr packet = media::makePacket();
    if (!packet) {
        fail(Side::Program, QStringLiteral("cannot encode a frame"), AVERROR(ENOMEM));
        return;
    }
    // A cancel stops the flush at the end of the movie too: the frames x264 still holds are of no use.
    while (!m_cancelled) {
        const int rc = media::receiveEncodedPacket(m_video.get(), m_videoStream, packet.get());
        // EAGAIN means the encoder needs more input; EOF comes after the flush in closeFile.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0) {
            fail(Side::Program, QStringLiteral("cannot encode a frame"), rc);
            return;
        }
        if (packet->duration <= 0)   // the last sample of a fragment needs its own duration
            packet->duration = av_rescale_q(1, av_inv_q(m_video->framerate), m_videoStream->time_base);
        // The write takes the packet's data and leaves it blank, so the one packet is reused for
        // the next receive.
        if (const int wrc = av_interleaved_write_frame(m_output.get(), packet.get()); wrc < 0) {
            fail(Side::Destination, QStringLiteral("cannot write a video sample"), wrc);
            return;
        }
    }
}

void MovieEncoder::writeAudio(media::PacketPtr packet)
{
    if (!m_audioStream || m_broken)
        return;
    // Read under the lock because setAudioFormat writes it under the lock.
    AVRational timeBase;
    {
        std::lock_guard lock(m_mutex);
        timeBase = m_audioTimeBase;
    }
    const MediaTime t = packetTime(packet.get(), timeBase);
    // Packets without a time are not dropped here; they are shifted only where they have pts or
    // dts.
    if (t.isNumeric() && compare(t, m_sessionStart) < 0) {
        systemLog(platform::logExport(), QStringLiteral("Movie writer: audio at %1 s left out, before the session start").arg(t.seconds()));
        return;
    }
    // The session start in audio ticks: 1.98 s at 1/48000 is 95040, subtracted from both times.
    const int64_t shift = ticks(m_sessionStart, timeBase);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= shift;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= shift;
    // The muxer may change the stream's time base when it writes the header, so the times are
    // rescaled to it.
    av_packet_rescale_ts(packet.get(), timeBase, m_audioStream->time_base);
    packet->stream_index = m_audioStream->index;
    // The source's byte position means nothing in the new file.
    packet->pos = -1;
    if (const int rc = av_interleaved_write_frame(m_output.get(), packet.get()); rc < 0)
        fail(Side::Destination, QStringLiteral("cannot write an audio sample"), rc);
}

void MovieEncoder::closeFile()
{
    // An invalid or cancelled writer skips the flush, trailer and commit; only the cleanup below
    // runs.
    if (m_valid && !m_cancelled) {
        // No header means at most one picture came, so the rate defaults to 30/1.
        if (!m_broken && !m_headerWritten) {
            // One picture or none: the file still gets its header and its one frame.
            if (startFile(AVRational{30, 1}) && m_firstPicture)
                encodePicture(m_firstPicture.get(), m_firstPictureTime);
        }
        if (!m_broken && m_headerWritten && m_audioTranscoder) {
            std::deque<media::PacketPtr> encoded;
            // Flushed before the video, while the file can still take samples.
            m_audioTranscoder->transcode(nullptr, encoded);   // the sound the encoder still holds
            for (media::PacketPtr& aac : encoded)
                writeAudio(std::move(aac));
        }
        if (!m_broken && m_video) {
            // A null frame puts libx264 into draining; drainEncoder then writes what it holds
            // until EOF or a cancel.
            if (const int rc = avcodec_send_frame(m_video.get(), nullptr); rc < 0)
                fail(Side::Program, QStringLiteral("cannot flush the encoder"), rc);
            else
                drainEncoder();
        }
        // Cancel is checked again because it may come during the flush.
        if (!m_broken && !m_cancelled && m_headerWritten) {
            if (const int rc = av_write_trailer(m_output.get()); rc < 0)
                fail(Side::Destination, QStringLiteral("cannot finish the file"), rc);
        }
        // Closed even after a failure, so the handle is released.
        if (m_output && m_output->pb) {
            if (const int rc = avio_closep(&m_output->pb); rc < 0)
                fail(Side::Destination, QStringLiteral("cannot finish the file"), rc);
        }
        std::unique_lock partLock(m_partMutex);
        if (!m_broken && !m_cancelled && !m_part.commit()) {
            const QString why = m_part.errorText();
            const int number = m_part.errorNumber();
            // Unlocked before failWith, so a failure handler that calls cancel does not deadlock
            // on m_partMutex.
            partLock.unlock();
            failWith(Side::Destination, why, AVERROR(number));
        }
        // False after any failure, including a failed commit, or after a cancel.
        m_complete = !m_broken && !m_cancelled;
    }
    // The output goes before the discard, so the part file is closed when it is removed.
    m_output.reset();
    {
        std::lock_guard lock(m_partMutex);
        m_part.discard();   // nothing once committed
    }
    // The encoder and its pictures are large: they go now, not with the writer.
    m_video.reset();
    m_yuv.reset();
    m_firstPicture.reset();
    m_earlyAudio.clear();
}

} // namespace platform::gpu
