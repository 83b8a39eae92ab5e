/*
 * Writes small test clips with FFmpeg's libraries and numbers their frames by colour. makeClip
 * builds the output context, a libx264 video stream and an optional AAC stream, then opens the
 * file and writes the header. Each frame is painted in RGBA, converted to limited-range yuv420p
 * with swscale and encoded; audio is made alongside it up to the same moment in time.
 * encodeAndWrite pushes one frame or a flush through an encoder and hands each packet to the
 * interleaving muxer. Any failing call ends makeClip through fail, which also fills the error
 * text.
 */
#include "MediaFixture.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

namespace fixtures {

using namespace platform::media;

namespace {

bool fail(QString* error, const QString& what, int rc = 0)
{
    // When an FFmpeg return code is given, its text is appended, as in "open libx264: <reason>";
    // with rc 0 only the label is used.
    if (error)
        *error = rc ? QStringLiteral("%1: %2").arg(what, avErrorText(rc)) : what;
    return false;
}

// Sends one frame (or the flush, when frame is null) and writes every packet that comes out.
// frameTicks, when not 0, is the duration of every packet in the codec's time base: libx264 leaves
// it unset, and the muxer then counts the last picture as lasting nothing, so that the file's
// length (and its edit list) ends where the last picture begins.
int encodeAndWrite(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, const AVFrame* frame,
                   int64_t frameTicks = 0)
{
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
        return rc;
    PacketPtr packet = makePacket();
    // The packet is reused: av_interleaved_write_frame takes over its data and leaves it blank for
    // the next receive.
    while ((rc = avcodec_receive_packet(codec, packet.get())) >= 0) {
        if (frameTicks > 0)
            packet->duration = frameTicks;
        // avformat_write_header may replace the stream's time base with the container's own, so
        // each timestamp is converted from the codec's ticks to the stream's.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(out, packet.get());
        if (rc < 0)
            return rc;
    }
    // EAGAIN (the encoder wants more input) and EOF (fully drained after a flush) both end the
    // loop normally, so they map to 0.
    return (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) ? 0 : rc;
}

} // namespace

QColor numberedColour(int frame)
{
    // Frame 10 gives red 2·32+16 = 80, green 1·32+16 = 48, blue 128; each step lies 32 levels from
    // the next.
    return QColor((frame % 8) * 32 + 16, (frame / 8) * 32 + 16, 128);
}

int frameNumberOf(const QImage& image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // This reverses numberedColour with rounding, so codec drift below 16 levels per channel still
    // gives the right number: red 80, green 48 gives 2 + 8·1 = 10.
    return int(std::lround((c.red() - 16) / 32.0)) + 8 * int(std::lround((c.green() - 16) / 32.0));
}

double clipSeconds(const ClipOptions& options)
{
    // 30 frames at 30/1 give 1.0 s; at 30000/1001 they give 30·1001/30000 = 1.001 s.
    return double(options.frameCount) * options.fpsDen / options.fpsNum;
}

bool makeClip(const QString& path, const ClipOptions& options, QString* error)
{
    // yuv420p stores chroma at half width and half height, so both sizes must be even.
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 || options.frameCount < 1)
        return fail(error, QStringLiteral("bad clip options"));
    QFile::remove(path);

    const QByteArray name = path.toUtf8();
    // Container::QuickTime selects FFmpeg's "mov" muxer.
    const char* formatName = options.container == Container::Mp4 ? "mp4" : "mov";
    AVFormatContext* rawOut = nullptr;
    int rc = avformat_alloc_output_context2(&rawOut, nullptr, formatName, name.constData());
    if (rc < 0)
        return fail(error, QStringLiteral("output context"), rc);
    OutputFormatPtr out(rawOut);

    // Video: H.264 through libx264, yuv420p, limited range, the matrix the decoder side assumes.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return fail(error, QStringLiteral("libx264 missing"));
    CodecContextPtr video(avcodec_alloc_context3(h264));
    video->width = options.width;
    video->height = options.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is one frame per tick (1/30 s at 30 fps), so a frame's pts is just its index.
    video->time_base = AVRational{options.fpsDen, options.fpsNum};
    video->framerate = AVRational{options.fpsNum, options.fpsDen};
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = options.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    video->thread_count = 1;
    if (options.gopFrames > 0)
        video->gop_size = options.gopFrames;
    // MP4 and MOV set this flag; the encoder then puts its parameter sets into extradata, which
    // avcodec_parameters_from_context copies into the stream for the header.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video->priv_data, "preset", "ultrafast", 0);
    // A low CRF keeps the decoded picture close to the painted colours, which frameNumberOf relies
    // on.
    av_opt_set(video->priv_data, "crf", "12", 0);
    if ((rc = avcodec_open2(video.get(), h264, nullptr)) < 0)
        return fail(error, QStringLiteral("open libx264"), rc);
    AVStream* videoStream = avformat_new_stream(out.get(), nullptr);
    // The parameters are copied only after avcodec_open2, since opening the encoder is what fills
    // the extradata.
    avcodec_parameters_from_context(videoStream->codecpar, video.get());
    videoStream->time_base = video->time_base;

    // Audio: AAC, 44.1 kHz stereo, a 440 Hz tone.
    CodecContextPtr audio;
    AVStream* audioStream = nullptr;
    if (options.audio) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return fail(error, QStringLiteral("AAC encoder missing"));
        audio.reset(avcodec_alloc_context3(aac));
        audio->sample_rate = 44100;
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        // The default layout for two channels is stereo; FLTP means one float plane per channel,
        // which the sample loop below writes as data[0] and data[1].
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = 128000;
        audio->time_base = AVRational{1, 44100};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(audio.get(), aac, nullptr)) < 0)
            return fail(error, QStringLiteral("open AAC"), rc);
        audioStream = avformat_new_stream(out.get(), nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio.get());
        audioStream->time_base = audio->time_base;
    }

    // The file is opened only after every stream exists, so a missing encoder leaves no file
    // behind.
    if ((rc = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE)) < 0)
        return fail(error, QStringLiteral("open %1").arg(path), rc);
    if ((rc = avformat_write_header(out.get(), nullptr)) < 0)
        return fail(error, QStringLiteral("write header"), rc);

    SwsPtr sws(sws_getContext(options.width, options.height, AV_PIX_FMT_RGBA, options.width, options.height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                              nullptr));
    const int colorSpace = chosenSwsColorSpace(video->colorspace, options.height);
    // Source table and range are the default matrix at full range (1) for RGB; the destination
    // uses the chosen matrix at limited range (0). Brightness 0 and 16.16 contrast and saturation
    // of 1<<16 leave the picture unchanged.
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(colorSpace), 0, 0, 1 << 16, 1 << 16);

    FramePtr yuv = makeFrame();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = options.width;
    yuv->height = options.height;
    yuv->color_range = AVCOL_RANGE_MPEG;
    yuv->colorspace = video->colorspace;
    if ((rc = av_frame_get_buffer(yuv.get(), 0)) < 0)
        return fail(error, QStringLiteral("frame buffer"), rc);

    // One tick of the video time base is one frame.
    const int64_t frameTicks = options.lastFrameLastsNothing ? 0 : 1;
    QImage image(options.width, options.height, QImage::Format_RGBA8888);
    int64_t nextAudioSample = 0;
    const int64_t totalAudioSamples =
        int64_t(std::llround(clipSeconds(options) * 44100.0));
    FramePtr samples;
    if (audio) {
        samples = makeFrame();
        samples->format = audio->sample_fmt;
        // The frame is sized by the encoder's frame size, known only after avcodec_open2; shorter
        // last frames reuse the same buffer.
        samples->nb_samples = audio->frame_size;
        samples->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&samples->ch_layout, &audio->ch_layout);
        if ((rc = av_frame_get_buffer(samples.get(), 0)) < 0)
            return fail(error, QStringLiteral("audio buffer"), rc);
    }

    for (int i = 0; i < options.frameCount; ++i) {
        if (options.paint)
            options.paint(i, image);
        else
            image.fill(options.colour);
        // The encoder may still hold a reference to the previous frame's buffer; this gives the
        // frame its own buffer before sws_scale writes into it.
        if ((rc = av_frame_make_writable(yuv.get())) < 0)
            return fail(error, QStringLiteral("frame writable"), rc);
        const uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(sws.get(), src, srcStride, 0, options.height, yuv->data, yuv->linesize);
        yuv->pts = i;
        if ((rc = encodeAndWrite(out.get(), video.get(), videoStream, yuv.get(), frameTicks)) < 0)
            return fail(error, QStringLiteral("encode video"), rc);

        // Keep the audio up with the video so the muxer interleaves both.
        const double videoSeconds = double(i + 1) * options.fpsDen / options.fpsNum;
        // Audio is produced until it reaches the end of video frame i. At 30 fps with 1024-sample
        // frames, frame 0 ends at 1470 samples, so two audio frames (up to sample 2048) are
        // written.
        while (audio && nextAudioSample < totalAudioSamples
               && nextAudioSample < videoSeconds * 44100.0) {
            if ((rc = av_frame_make_writable(samples.get())) < 0)
                return fail(error, QStringLiteral("audio writable"), rc);
            // The last audio frame is cut to what is left of totalAudioSamples, so the track ends
            // with the video.
            const int count = int(std::min<int64_t>(audio->frame_size, totalAudioSamples - nextAudioSample));
            samples->nb_samples = count;
            for (int c = 0; c < 2; ++c) {
                auto* data = reinterpret_cast<float*>(samples->data[c]);
                for (int s = 0; s < count; ++s) {
                    const double seconds = double(nextAudioSample + s) / 44100.0;
                    data[s] = options.sound ? options.sound(seconds)
                                            : 0.25f * float(std::sin(2.0 * M_PI * 440.0 * seconds));
                }
            }
            // The audio time base is 1/44100, so a frame's pts is the index of its first sample.
            samples->pts = nextAudioSample;
            nextAudioSample += count;
            if ((rc = encodeAndWrite(out.get(), audio.get(), audioStream, samples.get())) < 0)
                return fail(error, QStringLiteral("encode audio"), rc);
        }
    }
    // A null frame drains the frames that libx264 still holds back, with the same durations as the
    // rest.
    if ((rc = encodeAndWrite(out.get(), video.get(), videoStream, nullptr, frameTicks)) < 0)
        return fail(error, QStringLiteral("flush video"), rc);
    if (audio && (rc = encodeAndWrite(out.get(), audio.get(), audioStream, nullptr)) < 0)
        return fail(error, QStringLiteral("flush audio"), rc);
    // The trailer finishes the file; an MP4 or MOV missing it cannot be read.
    if ((rc = av_write_trailer(out.get())) < 0)
        return fail(error, QStringLiteral("write trailer"), rc);
    return true;
}

QString clipIn(const QTemporaryDir& dir, const QString& name, const ClipOptions& options)
{
    const QString path = dir.filePath(name);
    QString error;
    // EXPECT rather than ASSERT: the failure is recorded, and the path is returned so the caller
    // can go on.
    EXPECT_TRUE(makeClip(path, options, &error)) << error.toStdString();
    return path;
}

} // namespace fixtures
