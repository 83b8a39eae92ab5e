#include "platform/log/Log.h"

namespace platform {

Q_LOGGING_CATEGORY(logMedia, "velmora.media")
Q_LOGGING_CATEGORY(logPlayback, "velmora.playback")
Q_LOGGING_CATEGORY(logGpu, "velmora.gpu")
Q_LOGGING_CATEGORY(logExport, "velmora.export")
Q_LOGGING_CATEGORY(logStore, "velmora.store")
Q_LOGGING_CATEGORY(logDesktop, "velmora.desktop")
// FFmpeg's chatter below warnings (libx264's closing statistics among it) stays off by default.
Q_LOGGING_CATEGORY(logFfmpeg, "velmora.ffmpeg", QtWarningMsg)

void systemLog(const QLoggingCategory& area, const QString& line)
{
    if (area.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, area.categoryName()).info().noquote() << line;
}

} // namespace platform
