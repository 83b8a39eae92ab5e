#pragma once
// Why an export failed, in terms its caller can tell a user: which side of the work failed and the
// system's error code, kept apart from the technical text (FFmpeg's or the system's own words),
// which is for the log.
//
// Made by the export session, the movie source and the movie writer where each failure happens;
// a plain value, copied across threads.

#include <QString>
#include <limits>

namespace platform::media {

struct ExportFailure {
    enum class Side {
        Source,       // reading the video: it cannot be opened, read or decoded whole
        Destination,  // the movie at the chosen path: making, writing, finishing or putting it in place
        Range,        // the time range holds nothing of the source
        Program,      // the program's own means: an encoder, a conversion, memory
    };
    Side side = Side::Program;
    // FFmpeg's error code (AVERROR(errno) for an error of the system), 0 when there is none.
    int errorCode = 0;
    QString detail;
    // Source only: where the data of a file cut short (a download that stopped half-way) ends, in
    // seconds of the video, when the range reaches past it; NaN otherwise.
    double dataEndSeconds = std::numeric_limits<double>::quiet_NaN();

    bool isEmpty() const { return detail.isEmpty(); }
};

} // namespace platform::media
