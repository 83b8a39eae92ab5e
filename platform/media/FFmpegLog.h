#pragma once
// FFmpeg's own log routed into the system log's velmora.ffmpeg area (platform/log/Log.h), in place
// of FFmpeg writing to the terminal itself. Warnings and worse come out at warning level; the rest
// (libx264's statistics at the end of every encode among it) at debug level, which is off unless
// QT_LOGGING_RULES turns it on ("velmora.ffmpeg.debug=true").
//
// Threads: FFmpeg logs from any thread; a line written in pieces is put together per thread.

#include <QtGlobal>

namespace platform::media {

// The Qt message type an FFmpeg log level (AV_LOG_*) is written at.
QtMsgType ffmpegMessageType(int avLevel);

// Hands FFmpeg's log to the velmora.ffmpeg area for the rest of the process (av_log_set_callback
// is process-wide). Call it once at start-up, before the first FFmpeg call.
void routeFfmpegLog();

} // namespace platform::media
