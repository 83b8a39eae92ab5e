#pragma once
// Owning handles for FFmpeg's objects and the text of its error codes. Every FFmpeg object that
// the project allocates is held in one of these, so each failure path frees what it made.

extern "C" {
#include <libavcodec/avcodec.h>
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
InputFormatPtr openInput(const QUrl& url, QString* errorText = nullptr,
                         const std::atomic<bool>* abort = nullptr,
                         StreamProbe probe = StreamProbe::Always);

} // namespace platform::media
