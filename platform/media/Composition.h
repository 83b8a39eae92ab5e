#pragma once
// A mutable composition: tracks of one kind each, made of time ranges of assets' tracks placed on
// the composition's timeline. It only describes; ExportSession reads it. A plain value, copied
// freely; not thread-safe (build it on one thread, then hand a copy over).

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

#include <QString>
#include <QUrl>
#include <deque>
#include <vector>

namespace platform::media {

// A time range of one source track placed at a time of the composition.
struct CompositionSegment {
    QUrl source;
    int sourceStreamIndex = -1;
    MediaTimeRange sourceRange;  // start and duration in the source's time
    MediaTime at;                // where it begins in the composition
};

class CompositionTrack {
public:
    CompositionTrack(TrackKind kind, int trackId) : m_kind(kind), m_trackId(trackId) {}

    TrackKind kind() const { return m_kind; }
    int trackId() const { return m_trackId; }
    const std::vector<CompositionSegment>& segments() const { return m_segments; }

    // Places range of the asset's track at time at. The range is cut to the asset's duration.
    // Refused (false, with the reason in *error) for a track of another kind or of no readable
    // asset, a start or duration that is not a number, a negative start, an empty range, a range
    // that begins at or after the asset's end, and a time at that is not a number or negative.
    bool insertTimeRange(const MediaTimeRange& range, const Asset& asset, const AssetTrack& track,
                         const MediaTime& at, QString* error = nullptr);

private:
    TrackKind m_kind;
    int m_trackId;
    std::vector<CompositionSegment> m_segments;
};

class Composition {
public:
    // Adds an empty track. preferredTrackId 0 lets the composition choose (1, 2, ...); a taken
    // or negative one is replaced by the next free one.
    CompositionTrack& addMutableTrack(TrackKind kind, int preferredTrackId = 0);

    const std::deque<CompositionTrack>& tracks() const { return m_tracks; }
    // The end of the latest segment; zero when empty.
    MediaTime duration() const;

private:
    std::deque<CompositionTrack> m_tracks; // a deque keeps references to earlier tracks valid
};

} // namespace platform::media
