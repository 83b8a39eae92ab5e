/*
 * Implements the rational time's conversion to seconds, its construction from seconds with
 * rounding and saturation, and the total order. Non-numeric kinds are ranked first; numeric times
 * are then compared by epoch and by an exact cross-multiplied value. A range's end is exact when
 * start and duration share a timescale, and goes through seconds when they do not.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <algorithm>
#include <limits>

namespace platform::media {

double MediaTime::seconds() const
{
    // The flag tests come before the timescale check because the infinities and indefinite carry
    // timescale 0.
    if (!isValid() || (flags & Indefinite))
        return std::numeric_limits<double>::quiet_NaN();
    if (flags & PositiveInfinity)
        return std::numeric_limits<double>::infinity();
    if (flags & NegativeInfinity)
        return -std::numeric_limits<double>::infinity();
    // A time built directly with Valid and timescale 0 still gives NaN instead of dividing by
    // zero.
    if (timescale == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(value) / static_cast<double>(timescale);
}

MediaTime MediaTime::make(int64_t value, int32_t timescale)
{
    // A zero or negative timescale cannot form a ratio, so it gives the all-zero invalid time.
    if (timescale <= 0)
        return invalid();
    return {value, timescale, Valid, 0};
}

MediaTime MediaTime::makeWithSeconds(double seconds, int32_t timescale)
{
    if (std::isnan(seconds) || timescale <= 0)
        return invalid();
    if (std::isinf(seconds))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    // The product is formed in long double and checked against the int64 range before the cast,
    // since converting an out-of-range value would be undefined.
    const long double exact = static_cast<long double>(seconds) * timescale;
    if (exact >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return positiveInfinity();
    if (exact <= static_cast<long double>(std::numeric_limits<int64_t>::min()))
        return negativeInfinity();
    // nearbyint follows the current rounding mode, which by default rounds half to even: 2.5 s at
    // timescale 1 gives 2, flagged as rounded.
    const long double rounded = std::nearbyint(exact);
    MediaTime t{static_cast<int64_t>(rounded), timescale, Valid, 0};
    if (rounded != exact)
        t.flags |= HasBeenRounded;
    return t;
}

// The infinities and indefinite carry no value or timescale; only their flags tell them apart.
MediaTime MediaTime::positiveInfinity() { return {0, 0, Valid | PositiveInfinity, 0}; }
MediaTime MediaTime::negativeInfinity() { return {0, 0, Valid | NegativeInfinity, 0}; }
MediaTime MediaTime::indefinite() { return {0, 0, Valid | Indefinite, 0}; }

namespace {

__extension__ typedef __int128 Int128;

// Rank of the non-numeric kinds in the total order.
int rank(const MediaTime& t)
{
    // Invalid is tested first, so a time without Valid ranks last whatever other flags it holds.
    if (!t.isValid())
        return 4;
    if (t.flags & MediaTime::Indefinite)
        return 3;
    if (t.flags & MediaTime::PositiveInfinity)
        return 2;
    if (t.flags & MediaTime::NegativeInfinity)
        return 0;
    return 1;
}

} // namespace

int compare(const MediaTime& a, const MediaTime& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Two times of the same non-numeric kind are equal; their value, timescale and epoch are
    // ignored.
    if (ra != 1)
        return 0;
    // Epoch outranks value: every time in epoch 1 is after every time in epoch 0.
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    // Cross-multiplied in 128 bits, so that no timescale pair can overflow.
    const Int128 left = static_cast<Int128>(a.value) * b.timescale;
    // Example: 1/2 against 2/3 compares 1*3 = 3 with 2*2 = 4, so a comes before b.
    const Int128 right = static_cast<Int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

MediaTime MediaTimeRange::end() const
{
    if (!start.isNumeric() || !duration.isNumeric())
        return MediaTime::invalid();
    if (start.timescale == duration.timescale)
        return MediaTime::make(start.value + duration.value, start.timescale);
    // Express both in the finer timescale of the two.
    const int32_t ts = std::max(start.timescale, duration.timescale);
    // Different timescales go through double seconds and may come out flagged as rounded; e.g. 1/2
    // + 1/4 is 0.75 s, which becomes 3 at timescale 4.
    return MediaTime::makeWithSeconds(start.seconds() + duration.seconds(), ts);
}

} // namespace platform::media
