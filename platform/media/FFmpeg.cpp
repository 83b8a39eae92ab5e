#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/error.h>
}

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

} // namespace

InputFormatPtr openInput(const QUrl& url, QString* errorText, const std::atomic<bool>* abort)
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
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        if (errorText)
            *errorText = avErrorText(rc);
        return {};
    }
    return input;
}

} // namespace platform::media
