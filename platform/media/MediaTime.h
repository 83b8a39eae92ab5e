#pragma once
// A rational media time, with the rules that the engine relies on:
// a 64-bit value over a 32-bit timescale, flags and an epoch. The all-zero time is invalid.
//
// Comparison orders, from least to greatest: negative infinity, numeric times (compared exactly as
// rationals, whatever their timescales; a larger epoch is later), positive infinity, indefinite,
// invalid. Two invalid times are equal.

#include <cstdint>
// moc (Qt 6.4) cannot parse the standard <compare>/<concepts> headers; it needs none of this.
#ifndef Q_MOC_RUN
#include <compare>
#endif

namespace platform::media {

struct MediaTime {
    enum Flags : uint32_t {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
    };

    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    bool isValid() const { return (flags & Valid) != 0; }
    bool isNumeric() const
    {
        return isValid() && !(flags & (PositiveInfinity | NegativeInfinity | Indefinite));
    }

    // Seconds as a double; NaN for an invalid or indefinite time, +/- infinity for the infinities.
    double seconds() const;

    static MediaTime invalid() { return {}; }
    static MediaTime zero() { return make(0, 1); }
    static MediaTime make(int64_t value, int32_t timescale);
    // value = seconds * timescale rounded to the nearest whole number; flagged as rounded when
    // that was not exact. NaN gives the invalid time; the infinities give the infinite times.
    static MediaTime makeWithSeconds(double seconds, int32_t timescale);
    static MediaTime positiveInfinity();
    static MediaTime negativeInfinity();
    static MediaTime indefinite();
};

// -1, 0 or 1: a before b, the same time, a after b.
int compare(const MediaTime& a, const MediaTime& b);

inline bool operator==(const MediaTime& a, const MediaTime& b) { return compare(a, b) == 0; }
#ifndef Q_MOC_RUN
inline std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b)
{
    return compare(a, b) <=> 0;
}
#endif

// A start and a duration.
struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;
    MediaTime end() const;
};

} // namespace platform::media
