// An asset over any bytes, read through an AVIO context in memory: whatever the bytes, opening
// never crashes, leaks or reads out of bounds, and what the asset states is consistent.
#include "platform/media/Asset.h"
#include "platform/media/FFmpeg.h"

#include <QLoggingCategory>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::media::MemoryReader bytes(data, size);
    if (!bytes.io())
        return 0;
    const platform::media::Asset asset(bytes.io());
    if (!asset.isReadable() && (!asset.tracks().empty() || asset.duration().isValid()))
        std::abort(); // an unreadable asset has no tracks and no duration
    for (const platform::media::AssetTrack& track : asset.tracks())
        if (track.streamIndex < 0 || (track.kind == platform::media::TrackKind::Audio && !track.naturalSize.isEmpty()))
            std::abort();
    return 0;
}
