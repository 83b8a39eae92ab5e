/*
 * Reads an address's estimated duration through an asset and formats its whole seconds with
 * durationText.
 */
#include "engine/URLAsset.h"

#include "engine/DurationText.h"
#include "platform/media/Asset.h"

QString URLAsset::getTotalTimeFromUrl(const QUrl& url) const
{
    const platform::media::Asset asset(url, /*preferPreciseDuration=*/false);
    const platform::media::MediaTime duration = asset.duration();
    // A zero timescale would divide by zero, so it falls back to 0 seconds.
    if (!duration.isNumeric() || duration.timescale == 0)
        return convertTime(0);
    return convertTime(static_cast<double>(duration.value / duration.timescale));
}

QString URLAsset::convertTime(double seconds) const
{
    return durationText(seconds);
}
