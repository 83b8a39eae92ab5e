#include "engine/DurationText.h"

#include <cmath>
#include <cstdint>

QString durationText(double seconds)
{
    // Beyond this many seconds a 64-bit count cannot hold the value; no real medium gets there.
    constexpr double kLargest = 9.0e15;
    if (!(seconds >= 0.0) || seconds > kLargest)
        return QStringLiteral("00:00");
    const auto whole = static_cast<int64_t>(std::floor(seconds));
    const int64_t hours = whole / 3600;
    const int minutes = int((whole / 60) % 60);
    const int secs = int(whole % 60);
    if (seconds >= 3600.0)
        return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(hours), minutes, secs);
    return QString::asprintf("%02d:%02d", minutes, secs);
}
