#pragma once
// The system log: free-form diagnostic lines without levels, each written in one area of the
// system so that a user can turn areas off with QT_LOGGING_RULES (for instance
// QT_LOGGING_RULES="velmora.playback=false"; "velmora.*=false" turns every area off). The lines of
// every area are on by default, the per-frame and per-tick ones included.
//
// A line goes through Qt's message handler at info level, carrying its area as the category, so
// tests capture the line's exact text and the console shows it.
//
// Areas:
//   velmora.media     opening files and web addresses, decoding, the file-type check and file facts
//   velmora.playback  the player, its tick and sound, the filter chosen for the preview
//   velmora.gpu       the processing queue, shaders, frame pools and the movie sources' frame timing
//   velmora.export    trim, the export routes, the export session and the movie writer
//   velmora.store     the object-model layer's databases and the playlist kept in one
//   velmora.desktop   the desktop's ways in: drops, launches handed over, the session bus
//   velmora.ffmpeg    FFmpeg's own log (see platform/media/FFmpegLog.h): warnings and errors at
//                     warning level, the rest at debug level, off unless a rule turns it on
//
// Threads: any; Qt's logging is thread-safe.

#include <QLoggingCategory>
#include <QString>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(logMedia)
Q_DECLARE_LOGGING_CATEGORY(logPlayback)
Q_DECLARE_LOGGING_CATEGORY(logGpu)
Q_DECLARE_LOGGING_CATEGORY(logExport)
Q_DECLARE_LOGGING_CATEGORY(logStore)
Q_DECLARE_LOGGING_CATEGORY(logDesktop)
Q_DECLARE_LOGGING_CATEGORY(logFfmpeg)

// Writes one line to the system log in area (one of the categories above); nothing when a rule has
// turned the area off.
void systemLog(const QLoggingCategory& area, const QString& line);

} // namespace platform
