#include "platform/media/FFmpegLog.h"

#include "platform/log/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QByteArray>
#include <cstdarg>

namespace platform::media {

QtMsgType ffmpegMessageType(int avLevel)
{
    return avLevel <= AV_LOG_WARNING ? QtWarningMsg : QtDebugMsg;
}

namespace {

bool enabled(QtMsgType type)
{
    return type == QtWarningMsg ? logFfmpeg().isWarningEnabled() : logFfmpeg().isDebugEnabled();
}

void writeLine(QtMsgType type, const QByteArray& line)
{
    QMessageLogger logger(nullptr, 0, nullptr, logFfmpeg().categoryName());
    if (type == QtWarningMsg)
        logger.warning().noquote() << QString::fromUtf8(line);
    else
        logger.debug().noquote() << QString::fromUtf8(line);
}

void ffmpegCallback(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;

    // FFmpeg may write one line in several calls; the prefix ("[libx264 @ 0x...] ") belongs to the
    // first piece only, and the line is written once its newline arrives, at the level of its
    // most severe piece.
    thread_local int printPrefix = 1;
    thread_local QByteArray pending;
    thread_local int pendingLevel = AV_LOG_TRACE;
    char piece[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int length = av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    if (length < 0)
        return;
    pending.append(piece, qMin(length, int(sizeof piece) - 1));
    pendingLevel = qMin(pendingLevel, level);
    if (!pending.endsWith('\n'))
        return;
    pending.chop(1);
    const QtMsgType type = ffmpegMessageType(pendingLevel);
    if (enabled(type) && !pending.trimmed().isEmpty())
        writeLine(type, pending);
    pending.clear();
    pendingLevel = AV_LOG_TRACE;
}

} // namespace

void routeFfmpegLog()
{
    av_log_set_callback(ffmpegCallback);
}

} // namespace platform::media
