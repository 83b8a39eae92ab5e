/*
 * Turns trim and export requests into numbers and choices without touching the window. The only
 * state is the tick counter that the caller keeps and passes to exportWatchdogTick.
 * singlePrecisionSeconds computes a duration in single precision, and trimCompositionRange uses it
 * for the whole-video range.
 */
#include "engine/ExportRules.h"

#include <algorithm>
#include <cmath>

using platform::media::MediaTime;
using platform::media::MediaTimeRange;

TrimRange clampTrimRange(double start, double length, double durationSeconds)
{
    // With d = 10, a start of 8 (8 >= 7) gives start 7 and length 3. With d = 2, any start of -1
    // or more gives start 0.
    const double d = durationSeconds;
    // A video of three seconds or less has no "three seconds before the end": its last three
    // seconds are the whole video, from 0.
    if (start >= d - 3)
        return {std::max(0.0, d - 3), 3, true};
    TrimRange range;
    // With d = 10 and start 2, a length of 9 overruns (9 > 8) and becomes 10 - 2 - 1 = 7, ending
    // at 9. A length of 8 is kept and ends at 10.
    range.length = length <= d - start ? length : d - start - 1;
    range.start = start;
    return range;
}

bool exportHasNoEdit(bool hasFilter, double length)
{
    return length == 0.0 && !hasFilter;
}

ExportRoute chooseExportRoute(bool hasFilter, double start, double length)
{
    // The order of the checks decides the route: a filter-free range with a length wins first. No
    // filter, start 4 and length 0 fall through to TrimAndFilter.
    if (!hasFilter && length > 0)
        return ExportRoute::Trim;
    if (start == 0.0 && length == 0.0)
        return ExportRoute::Filter;
    return ExportRoute::TrimAndFilter;
}

double singlePrecisionSeconds(const MediaTime& duration)
{
    // A float holds whole numbers exactly only up to 16,777,216, so larger values or timescales
    // lose digits.
    const float seconds = static_cast<float>(duration.value) / static_cast<float>(duration.timescale);
    return static_cast<double>(seconds);
}

MediaTimeRange trimCompositionRange(const MediaTime& assetDuration, double start, double length)
{
    // A timescale of 0 or less falls back to 600.
    const int32_t timescale = assetDuration.timescale > 0 ? assetDuration.timescale : 600;
    if (length != 0.0)
        return {MediaTime::makeWithSeconds(start, timescale),
                MediaTime::makeWithSeconds(length, timescale)};
    const float whole = static_cast<float>(singlePrecisionSeconds(assetDuration));
    return {MediaTime::makeWithSeconds(0, timescale), MediaTime::makeWithSeconds(whole, timescale)};
}

QString progressPercentText(float progress)
{
    const float percent = progress * 100.0f;
    // NaN or infinite progress shows as 0%, and truncation toward zero makes -0.005 show as 0%
    // too.
    const int whole = std::isfinite(percent) ? static_cast<int>(percent) : 0;
    return QString::asprintf("%d%%", whole);
}

WatchdogOutcome exportWatchdogTick(int& ticks, const std::function<float()>& progress)
{
    const int n = ticks;
    ticks = n + 1;
    WatchdogOutcome outcome = WatchdogOutcome::None;
    // The last matching check wins, so a progress of 1 gives Succeeded even on a tick that timed
    // out. With ticks at 60 and progress 0, the call times out; with ticks at 180 and progress
    // 0.5, ticks becomes 181 and times out.
    if (n >= 60 && progress() == 0.0f) {
        ticks = 0;
        outcome = WatchdogOutcome::TimedOut;
    }
    if (ticks > 180 && static_cast<double>(progress()) < 0.6) {
        ticks = 0;
        outcome = WatchdogOutcome::TimedOut;
    }
    if (progress() == 1.0f) {
        ticks = 0;
        outcome = WatchdogOutcome::Succeeded;
    }
    return outcome;
}
