#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstring>
#include <mutex>

namespace platform::media {

QString avErrorText(int errorCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errorCode, text, sizeof text);
    return QString::fromUtf8(text);
}

QByteArray avOpenName(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile().toUtf8();
    if (url.scheme().isEmpty())
        return url.path().toUtf8();
    return url.toString(QUrl::FullyEncoded).toUtf8();
}

namespace {

int abortRequested(void* flag)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// An MP4 or QuickTime header describes every track (codec, picture size, sample rate, channels) and
// states the duration. Skipping the probe there takes tens of milliseconds off an open, and so off
// the first frame on screen.
bool headerDescribesEverything(const AVFormatContext* input)
{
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

InputFormatPtr openInput(const QUrl& url, QString* errorText, const std::atomic<bool>* abort, StreamProbe probe)
{
    static std::once_flag networkOnce;
    std::call_once(networkOnce, [] { avformat_network_init(); });

    const QByteArray name = avOpenName(url);
    if (name.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("empty address");
        return {};
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        if (errorText)
            *errorText = avErrorText(AVERROR(ENOMEM));
        return {};
    }
    if (abort)
        raw->interrupt_callback = {abortRequested, const_cast<std::atomic<bool>*>(abort)};
    // On failure avformat_open_input frees the context it was given.
    int rc = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    if (rc < 0) {
        if (errorText)
            *errorText = avErrorText(rc);
        return {};
    }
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

} // namespace platform::media
