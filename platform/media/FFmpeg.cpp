/*
 * Shared FFmpeg routines for the media code. They open inputs from an address or a caller's AVIO
 * context, refusing local paths that are not regular files, honouring an abort flag, and skipping
 * stream probing where an MP4 or QuickTime header is complete. Other routines derive timing facts:
 * the presentation origin, the display rotation, and where a cut-short file stops. There are also
 * a seek that lands on a key frame usable for a given time, decoder and encoder setup with their
 * output streams, and resampler and audio-frame setup. MemoryReader serves bytes held in memory
 * through AVIO read and seek callbacks. The only shared state is the one-time network
 * initialisation.
 */
#include "platform/media/FFmpeg.h"

#include "platform/types/FileKind.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform::media {

QString avErrorText(int errorCode)
{
    // The buffer is zero-filled and sized to FFmpeg's maximum, so the text is always terminated.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errorCode, text, sizeof text);
    return QString::fromUtf8(text);
}

// Examples: a file URL gives its local path, a text with no scheme gives its path as written, and
// an http address gives its fully encoded URL.
QByteArray avOpenName(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile().toUtf8();
    if (url.scheme().isEmpty())
        return url.path().toUtf8();
    return url.toString(QUrl::FullyEncoded).toUtf8();
}

namespace {

// What a local path names when it is no regular file ("a named pipe"); empty for a regular file
// and for a missing one, whose error FFmpeg tells in its own words.
QString notARegularFile(const QString& path)
{
    switch (types::fileKindAt(path)) {
    case types::FileKind::Missing:
    case types::FileKind::Regular:
        return {};
    case types::FileKind::Folder:
        return QStringLiteral("a folder");
    case types::FileKind::Pipe:
        return QStringLiteral("a named pipe");
    case types::FileKind::Socket:
        return QStringLiteral("a socket");
    case types::FileKind::Device:
        return QStringLiteral("a device");
    }
    return {};
}

// A nonzero return makes libavformat give up the blocking operation it is in.
int abortRequested(void* flag)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// An MP4 or QuickTime header describes every track (codec, picture size, sample rate, channels) and
// states the duration. Skipping the probe there takes tens of milliseconds off an open, and so off
// the first frame on screen.
bool headerDescribesEverything(const AVFormatContext* input)
{
    // The string is the name of libavformat's MP4 and QuickTime demuxer. An unknown duration, or
    // any stream without a codec, a picture size, a sample rate or channels, means the streams
    // must still be probed.
    if (std::strcmp(input->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0 || input->duration == AV_NOPTS_VALUE)
        return false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        if (par->codec_id == AV_CODEC_ID_NONE)
            return false;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0))
            return false;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
            return false;
    }
    return true;
}

} // namespace

namespace {
InputFormatPtr openInputFrom(const char* name, AVIOContext* io, QString* errorText, const std::atomic<bool>* abort,
                             StreamProbe probe);
} // namespace

InputFormatPtr openInput(const QUrl& url, QString* errorText, const std::atomic<bool>* abort, StreamProbe probe)
{
    // call_once runs the network setup once per process, even when several threads open inputs at
    // the same time.
    static std::once_flag networkOnce;
    std::call_once(networkOnce, [] { avformat_network_init(); });

    const QByteArray name = avOpenName(url);
    if (name.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("empty address");
        return {};
    }
    // Only local paths are checked; web addresses go to libavformat as they are.
    if (url.isLocalFile() || url.scheme().isEmpty()) {
        if (const QString kind = notARegularFile(QString::fromUtf8(name)); !kind.isEmpty()) {
            if (errorText)
                *errorText = QStringLiteral("not a regular file but %1").arg(kind);
            return {};
        }
    }
    return openInputFrom(name.constData(), nullptr, errorText, abort, probe);
}

InputFormatPtr openInput(AVIOContext* io, QString* errorText, StreamProbe probe)
{
    // An input read through a caller's AVIO context has no name and no abort flag.
    return openInputFrom("", io, errorText, nullptr, probe);
}

namespace {

InputFormatPtr openInputFrom(const char* name, AVIOContext* io, QString* errorText, const std::atomic<bool>* abort,
                             StreamProbe probe)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        if (errorText)
            *errorText = avErrorText(AVERROR(ENOMEM));
        return {};
    }
    if (abort)
        raw->interrupt_callback = {abortRequested, const_cast<std::atomic<bool>*>(abort)};
    if (io) {
        raw->pb = io;
        // With this flag, closing the input leaves the AVIO context to its owner.
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // On failure avformat_open_input frees the context it was given.
    int rc = avformat_open_input(&raw, name, nullptr, nullptr);
    if (rc < 0) {
        if (errorText)
            *errorText = avErrorText(rc);
        return {};
    }
    // Ownership is taken only after a successful open, since a failed open has already freed raw.
    InputFormatPtr input(raw);
    if (probe == StreamProbe::WhenHeaderIsIncomplete && headerDescribesEverything(input.get()))
        return input;
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        if (errorText)
            *errorText = avErrorText(rc);
        return {};
    }
    return input;
}

} // namespace

int64_t presentationOrigin(const AVFormatContext* input)
{
    // Read from the streams: an MP4 opened without probing (see StreamProbe) states the start of
    // each stream but not the container's.
    int64_t origin = AV_NOPTS_VALUE;
    // The earlier of the video and audio starts is used. Example: video at 1.00 s and audio at
    // 0.98 s give an origin of 980000.
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const int index = bestStream(input, type);
        if (index < 0)
            continue;
        const AVStream* stream = input->streams[index];
        if (stream->start_time == AV_NOPTS_VALUE)
            continue;
        const int64_t start = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
        origin = origin == AV_NOPTS_VALUE ? start : std::min(origin, start);
    }
    if (origin != AV_NOPTS_VALUE)
        return origin;
    return input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
}

QString cutShortOfIndex(AVFormatContext* input, AVStream* stream)
{
    const int entries = avformat_index_get_entries_count(stream);
    const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
    // avio_size is negative when the size cannot be known, and then both checks report nothing.
    const int64_t size = input->pb ? avio_size(input->pb) : -1;
    // Example: a file of 5000000 bytes whose last entry sits at 6000000 with 20000 bytes reads
    // "5000000 bytes where its index needs 6020000".
    if (!last || size < 0 || last->pos + last->size <= size)
        return {};
    return QStringLiteral("%1 bytes where its index needs %2").arg(size).arg(last->pos + last->size);
}

int64_t firstSampleBeyondTheFile(AVFormatContext* input, AVStream* stream)
{
    const int64_t size = input->pb ? avio_size(input->pb) : -1;
    if (size < 0)
        return AV_NOPTS_VALUE;
    const int entries = avformat_index_get_entries_count(stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        // Entries are checked in index order, so the first sample that runs past the file's end is
        // the one reported.
        if (entry && entry->pos + entry->size > size)
            return entry->timestamp;
    }
    return AV_NOPTS_VALUE;
}

int seekToKeyFrameBefore(AVFormatContext* input, int streamIndex, int64_t ts, int64_t floorTs)
{
    // How many packets may be read looking for the first key frame after a seek.
    constexpr int packetsToKeyFrame = 2000;
    constexpr int attempts = 8;
    // Pictures a key frame stated by its decode time may lie from ts: its own reordering and the
    // B-pictures before it (DivX and Xvid wrote two or three in a row).
    constexpr int leadingPictures = 4;
    AVStream* stream = input->streams[streamIndex];
    const AVRational timeBase = stream->time_base;
    // This is one second in the stream's units; with a time base of 1/90000 it is 90000.
    const int64_t oneSecond = av_rescale_q(1, AVRational{1, 1}, timeBase);
    const AVRational rate = av_guess_frame_rate(input, stream, nullptr);
    // Example: at 25 fps with a time base of 1/90000 the slack is four frames, 14400. Without a
    // known rate it is a sixth of a second.
    const int64_t decodeTimeSlack = rate.num > 0 && rate.den > 0
        ? av_rescale_q(leadingPictures, av_inv_q(rate), timeBase) : oneSecond / 6;
    PacketPtr packet = makePacket();
    if (!packet)
        return AVERROR(ENOMEM);
    // The step back goes 0, 1 s, 2 s, 4 s and so on, doubling over the attempts.
    int64_t back = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int64_t at = std::max(floorTs, ts - back);
        int rc = av_seek_frame(input, streamIndex, at, AVSEEK_FLAG_BACKWARD);
        // At floorTs nothing earlier is allowed, so that seek is final whatever it lands on.
        if (rc < 0 || at == floorTs)
            return rc;
        int64_t keyTs = AV_NOPTS_VALUE;
        int64_t slack = 0;
        // Reading stops at this stream's first key frame after the seek, or after 2000 packets.
        for (int n = 0; n < packetsToKeyFrame && keyTs == AV_NOPTS_VALUE; ++n) {
            if (av_read_frame(input, packet.get()) < 0)
                break;
            if (packet->stream_index == streamIndex && (packet->flags & AV_PKT_FLAG_KEY)) {
                keyTs = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                slack = packet->pts != AV_NOPTS_VALUE ? 0 : decodeTimeSlack;
            }
            av_packet_unref(packet.get());
        }
        // The seek is repeated because reading forward to find the key frame consumed the packets
        // after it.
        if (keyTs != AV_NOPTS_VALUE && keyTs + slack <= ts)
            return av_seek_frame(input, streamIndex, at, AVSEEK_FLAG_BACKWARD); // back to that key frame
        back = back > 0 ? back * 2 : oneSecond;
    }
    // When every attempt landed after ts, the search falls back to floorTs.
    return av_seek_frame(input, streamIndex, floorTs, AVSEEK_FLAG_BACKWARD);
}

int displayRotation(const AVStream* stream)
{
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    // To a quarter turn: the matrices that cameras write are quarter turns.
    const long quarters = std::lround(-counterClockwise / 90.0);
    // av_display_rotation_get gives counterclockwise degrees, so they are negated. Example: 270
    // counterclockwise gives -3 quarters, which the modulo turns into 90 clockwise.
    return int(((quarters % 4) + 4) % 4) * 90;
}

int bestStream(const AVFormatContext* input, AVMediaType type)
{
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(input), type, -1, -1, nullptr, 0);
    // av_find_best_stream may choose cover art; then the first stream of the type that is not
    // cover art is taken.
    if (best >= 0 && !(input->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return best;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->codecpar->codec_type == type && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

CodecContextPtr openDecoder(const AVStream* stream, int threads, QString* error, bool sliceThreadsOnly)
{
    return openDecoder(stream->codecpar, stream->time_base, threads, error, sliceThreadsOnly);
}

CodecContextPtr openDecoder(const AVCodecParameters* par, AVRational timeBase, int threads, QString* error,
                            bool sliceThreadsOnly)
{
    const QString codecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        if (error)
            *error = QStringLiteral("no decoder for %1").arg(codecName);
        return {};
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    // A failed allocation enters the shared error path as ENOMEM.
    int rc = decoder ? avcodec_parameters_to_context(decoder.get(), par) : AVERROR(ENOMEM);
    if (rc >= 0) {
        // The packet time base tells the decoder the units of the packets' timestamps.
        decoder->pkt_timebase = timeBase;
        decoder->thread_count = threads;
        if (sliceThreadsOnly)
            decoder->thread_type = FF_THREAD_SLICE;
        rc = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (rc < 0) {
        if (error)
            *error = QStringLiteral("cannot open the %1 decoder: %2").arg(codecName, avErrorText(rc));
        return {};
    }
    return decoder;
}

AVStream* openEncoderStream(AVCodecContext* encoder, AVFormatContext* output, const QString& encoderName,
                            const QString& kind, QString* error)
{
    // The flag must be set before the encoder opens, so that it puts its headers in extradata for
    // containers that need them.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(encoder, encoder->codec, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("cannot open the %1 encoder: %2").arg(encoderName, avErrorText(rc));
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(output, nullptr);
    // Parameters are copied after opening, so extradata made by the encoder is included.
    if (!stream || (rc = avcodec_parameters_from_context(stream->codecpar, encoder)) < 0) {
        *error = QStringLiteral("cannot add the %1 stream").arg(kind);
        return nullptr;
    }
    // This is only the starting time base: writing the header may change it, which is why
    // receiveEncodedPacket rescales every packet.
    stream->time_base = encoder->time_base;
    return stream;
}

int receiveEncodedPacket(AVCodecContext* encoder, const AVStream* stream, AVPacket* packet)
{
    const int rc = avcodec_receive_packet(encoder, packet);
    if (rc < 0)
        return rc;
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    return 0;
}

SwrPtr makeResampler(const AVFrame* decoded, const AVChannelLayout* layout, AVSampleFormat format, int rate, int* rc)
{
    AVChannelLayout inLayout{};
    // An unordered layout is replaced by the default for its count; for two channels that is
    // stereo.
    if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, decoded->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &decoded->ch_layout);
    SwrContext* raw = nullptr;
    // Taken as not const by FFmpeg 5.1, read only.
    *rc = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(layout), format, rate, &inLayout,
                              AVSampleFormat(decoded->format), decoded->sample_rate, 0, nullptr);
    // The resampler keeps its own copy of the layout, so the local one is released here on both
    // paths.
    av_channel_layout_uninit(&inLayout);
    // Held even when allocation failed, so that whatever was made is freed.
    SwrPtr resampler(raw);
    if (*rc >= 0)
        *rc = swr_init(resampler.get());
    return *rc < 0 ? nullptr : std::move(resampler);
}

int allocateAudioFrame(AVFrame* frame, const AVChannelLayout* layout, AVSampleFormat format, int rate, int samples)
{
    // Unreferencing first lets a frame be reused: av_frame_get_buffer needs a frame without
    // buffers.
    av_frame_unref(frame);
    frame->nb_samples = samples;
    frame->format = format;
    frame->sample_rate = rate;
    const int rc = av_channel_layout_copy(&frame->ch_layout, layout);
    return rc < 0 ? rc : av_frame_get_buffer(frame, 0);
}

MemoryReader::MemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(int64_t(size))
{
    constexpr int bufferSize = 4096;
    // After avio_alloc_context succeeds, the AVIO context owns this buffer and may replace it;
    // this is why the destructor frees m_io->buffer.
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    if (buffer)
        m_io = avio_alloc_context(buffer, bufferSize, 0, this, &MemoryReader::read, nullptr, &MemoryReader::seek);
    if (!m_io)
        av_free(buffer);
}

MemoryReader::~MemoryReader()
{
    if (m_io)
        av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

int MemoryReader::read(void* opaque, uint8_t* buffer, int wanted)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // Example: with 10000 bytes, position 8192 and 4096 wanted, 1808 bytes are given; at the end
    // the call reports EOF.
    const int64_t count = std::min<int64_t>(wanted, reader->m_size - reader->m_position);
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, reader->m_data + reader->m_position, size_t(count));
    reader->m_position += count;
    return int(count);
}

int64_t MemoryReader::seek(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // AVSEEK_SIZE asks only for the total size and leaves the position alone.
    if (whence & AVSEEK_SIZE)
        return reader->m_size;
    int64_t to = offset;
    // AVSEEK_FORCE is stripped because a memory seek is always direct.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to += reader->m_position; break;
    case SEEK_END: to += reader->m_size; break;
    default: return AVERROR(EINVAL);
    }
    // A seek to exactly the end is allowed, but anything before the start or past the end is
    // refused.
    if (to < 0 || to > reader->m_size)
        return AVERROR(EINVAL);
    reader->m_position = to;
    return to;
}

} // namespace platform::media
