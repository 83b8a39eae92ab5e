#pragma once
// The arithmetic of trimming and exporting, kept apart from the window so it can be checked on its
// own: clamping a trim range to a video, choosing an export route, the trim composition's time range,
// the percentage text, and one tick of the export watchdog.

#include "platform/media/MediaTime.h"

#include <QString>
#include <functional>

// A trim range in seconds; a length of 0 means no range is set.
struct TrimRange {
    double start = 0;
    double length = 0;
    bool clampedToLastSeconds = false; // the start fell within the last three seconds
};

// Clamps a requested range to a video of the given duration: a start at or after three seconds
// before the end gives the last three seconds; otherwise a length that overruns the end is cut to
// end one second before the end; the last three seconds of a video of three seconds or less start
// at 0. Other negative values are kept as they are.
TrimRange clampTrimRange(double start, double length, double durationSeconds);

enum class ExportRoute {
    Trim,          // no filter, a length above 0: the export session straight to the output
    Filter,        // start and length both 0: the GPU re-encode of the current video
    TrimAndFilter, // otherwise: the export session into the temporary clip, then the re-encode
};

// Nothing edited: no filter and a length of exactly 0 (a NaN length counts as an edit).
bool exportHasNoEdit(bool hasFilter, double length);
ExportRoute chooseExportRoute(bool hasFilter, double start, double length);

// A duration in seconds computed in single precision (value and timescale each as float).
double singlePrecisionSeconds(const platform::media::MediaTime& duration);

// The range the trim composition takes from its source: start and length at the duration's
// timescale, or the whole video from 0 when the length is 0.
platform::media::MediaTimeRange trimCompositionRange(const platform::media::MediaTime& assetDuration,
                                                     double start, double length);

// "%d%%" of the progress times 100 in single precision, truncated toward zero: 0.996 gives "99%".
QString progressPercentText(float progress);

enum class WatchdogOutcome { None, TimedOut, Succeeded };

// One watchdog tick. ticks counts the ticks since the watchdog last ended and is reset to 0 by
// either ending. From the 61st tick a progress of exactly 0 times out; from the 181st a progress
// below 0.6 (compared in double precision) times out; a progress of exactly 1 succeeds. The
// progress is read anew for each check.
WatchdogOutcome exportWatchdogTick(int& ticks, const std::function<float()>& progress);
