#pragma once
// Owning handles for FFmpeg's objects and the text of its error codes. Every FFmpeg object that
// the project allocates is held in one of these, so each failure path frees what it made.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

namespace platform::media {

struct InputFormatDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context: closes its I/O (if opened) and frees the context.
struct OutputFormatDeleter {
    void operator()(AVFormatContext* c) const
    {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct CodecParametersDeleter {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// A buffer pool lives on until its last buffer has come back.
struct BufferPoolDeleter {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolDeleter>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// Options handed to libavformat or libavcodec. The functions taking them consume what they
// recognise and leave the rest, which the handle frees with itself.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&m_entries); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // 0, or a negative error code when the entry could not be stored.
    int set(const char* key, const char* value) { return av_dict_set(&m_entries, key, value, 0); }
    AVDictionary** address() { return &m_entries; }

private:
    AVDictionary* m_entries = nullptr;
};

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// The text of an FFmpeg error code (av_strerror).
QString avErrorText(int errorCode);

// What libavformat should open for an address: the local path of a file URL, the URL text
// otherwise (http and the like).
QByteArray avOpenName(const QUrl& url);

// Probing the streams decodes their first frames to learn what the header leaves out (the pixel
// format among it). Readers that only need the tracks, their sizes and the duration may skip it
// where an MP4 or QuickTime header already describes every track.
enum class StreamProbe { Always, WhenHeaderIsIncomplete };

// Opens an input and reads its stream information. On failure returns null and, when given,
// stores the error text. When abort is given, every blocking read of the input (opening a web
// address included) gives up as soon as it reads true; the flag must outlive the input.
// A local path that names no regular file (a folder, a named pipe, a socket, a device) is refused
// before it is opened: opening a named pipe would wait for a writer, which no abort flag ends.
InputFormatPtr openInput(const QUrl& url, QString* errorText = nullptr,
                         const std::atomic<bool>* abort = nullptr,
                         StreamProbe probe = StreamProbe::Always);
// A resampler from the format of decoded (its layout, or the default one for its channel count when
// it states none) to the given layout, sample format and rate. Null on failure with the code in *rc.
SwrPtr makeResampler(const AVFrame* decoded, const AVChannelLayout* layout, AVSampleFormat format, int rate, int* rc);

// Gives frame (unreferenced first) a buffer for samples of the given layout, format and rate.
// 0 or a negative error code.
int allocateAudioFrame(AVFrame* frame, const AVChannelLayout* layout, AVSampleFormat format, int rate, int samples);

// Bytes in memory read through an AVIO context, for opening a file held in memory (openInput with
// io()). Seekable. The bytes must outlive the reader, and the reader any input opened over it.
class MemoryReader {
public:
    MemoryReader(const uint8_t* data, size_t size);
    ~MemoryReader();
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    // Null when it could not be made (no memory).
    AVIOContext* io() const { return m_io; }

private:
    static int read(void* opaque, uint8_t* buffer, int wanted);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
    AVIOContext* m_io = nullptr;
};

// The same over bytes that io reads (in memory, for one); the input does not own io, which must
// outlive it.
InputFormatPtr openInput(AVIOContext* io, QString* errorText, StreamProbe probe = StreamProbe::Always);

// The time that reads 0 on the timeline the user sees (the player's clock, the trim range, the
// progress of an export), in AV_TIME_BASE units: where the first picture or sound of the streams
// played (bestStream's video and audio) starts, in every container. A camera's MP4 whose edit list
// starts with an empty edit, a stream cut out of a broadcast and an MPEG program stream all start at
// 0, as other players show them; a sound that starts a little before or after the picture keeps
// its distance to it. 0 when no stream states its start.
int64_t presentationOrigin(const AVFormatContext* input);

// Whether a file is shorter than its index says (a download that stopped half-way, its index at
// the front): empty when the stream's last indexed sample lies within the file as it is now, or when
// the file's size or the index is unknown; otherwise "<size> bytes where its index needs <n>".
QString cutShortOfIndex(AVFormatContext* input, AVStream* stream);
// Where such a file stops holding the stream: the time of its first indexed sample that does not
// lie whole within the file, in the stream's time base; AV_NOPTS_VALUE when every one does, or
// when the file's size or the index is unknown.
int64_t firstSampleBeyondTheFile(AVFormatContext* input, AVStream* stream);

// Seeks the stream to a key frame from which decoding reaches ts (in the stream's time base) with
// no frame after ts before it: where libavformat's backward seek lands after ts (MPEG program
// streams do), it seeks further back, never before floorTs. A key frame whose packet states its
// decode time only (AVI) shows later than that time, and the B-pictures just before it in the
// presentation need the key frame before: such a key frame is taken only a few frames before ts.
// 0 or a negative error code.
int seekToKeyFrameBefore(AVFormatContext* input, int streamIndex, int64_t ts, int64_t floorTs);

// How far a video stream's pictures are turned clockwise for display (0, 90, 180 or 270), from
// its display matrix; 0 when it has none.
int displayRotation(const AVStream* stream);

// The stream a reader of one kind should take: libavformat's choice among the streams of the type
// (av_find_best_stream), never cover art; -1 when there is none.
int bestStream(const AVFormatContext* input, AVMediaType type);

// A decoder for a stream, opened with its parameters and time base. threads 0 lets libavcodec
// choose; sliceThreadsOnly keeps frame threading off, which would add a frame of latency per
// thread to the first frame and to every seek. Null on failure with the reason in *error ("no
// decoder for <codec>" or "cannot open the <codec> decoder: <why>").
CodecContextPtr openDecoder(const AVStream* stream, int threads, QString* error, bool sliceThreadsOnly = false);
// The same for packets described apart from a stream: their codec parameters and time base.
CodecContextPtr openDecoder(const AVCodecParameters* parameters, AVRational timeBase, int threads, QString* error,
                            bool sliceThreadsOnly = false);

// Opens encoder (set up by the caller) for output and adds its stream, with the encoder's
// parameters and time base; before output's header. Null on failure with the reason in *error
// ("cannot open the <encoderName> encoder: <why>" or "cannot add the <kind> stream").
AVStream* openEncoderStream(AVCodecContext* encoder, AVFormatContext* output, const QString& encoderName,
                            const QString& kind, QString* error);

// The encoder's next packet, its times moved to stream's time base and its stream index set:
// 0, AVERROR(EAGAIN) when the encoder wants more frames, AVERROR_EOF once it is drained, or
// another negative code on failure.
int receiveEncodedPacket(AVCodecContext* encoder, const AVStream* stream, AVPacket* packet);

} // namespace platform::media
