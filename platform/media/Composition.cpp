/*
 * A composition holds tracks, each a list of segments that place a time range of one asset's
 * stream at a time of the composition. insertTimeRange checks a range, cuts it to the asset's
 * duration and keeps the segments ordered by their composition time. addMutableTrack gives each
 * new track a positive id not yet in use. duration is the latest segment end on any track, or zero
 * when there is none.
 */
#include "platform/media/Composition.h"

#include <algorithm>

namespace platform::media {

namespace {

// Stores the reason only when the caller passed somewhere to put it, and gives false, so each
// check can refuse in one line.
bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool CompositionTrack::insertTimeRange(const MediaTimeRange& range, const Asset& asset,
                                       const AssetTrack& track, const MediaTime& at, QString* error)
{
    if (track.kind != m_kind)
        return refuse(error, QStringLiteral("the source track is of another kind"));
    if (!asset.isReadable() || track.streamIndex < 0)
        return refuse(error, QStringLiteral("the source cannot be read"));
    if (!range.start.isNumeric() || !range.duration.isNumeric())
        return refuse(error, QStringLiteral("the time range is not a number"));
    if (compare(range.start, MediaTime::zero()) < 0)
        return refuse(error, QStringLiteral("the time range starts before the source"));
    if (compare(range.duration, MediaTime::zero()) <= 0)
        return refuse(error, QStringLiteral("the time range is empty"));
    if (!at.isNumeric() || compare(at, MediaTime::zero()) < 0)
        return refuse(error, QStringLiteral("the insertion time is not a time of the composition"));

    MediaTimeRange placed = range;
    const MediaTime end = asset.duration();
    if (end.isNumeric()) {
        if (compare(range.start, end) >= 0)
            return refuse(error, QStringLiteral("the time range starts after the end of the source"));
        // A range that runs past the source's end is cut to it. From a 10 s asset, a start of 8 s
        // with 5 s duration keeps 2 s, in microseconds. An asset with an unknown duration keeps
        // the range as given.
        if (compare(range.end(), end) > 0)
            placed.duration = MediaTime::makeWithSeconds(end.seconds() - range.start.seconds(), 1000000);
    }
    m_segments.push_back({asset.url(), track.streamIndex, placed, at});
    // Overlapping segments are accepted, and insertion order does not matter, since the list is
    // always re-sorted by composition time.
    std::sort(m_segments.begin(), m_segments.end(),
              [](const CompositionSegment& a, const CompositionSegment& b) { return compare(a.at, b.at) < 0; });
    return true;
}

CompositionTrack& Composition::addMutableTrack(TrackKind kind, int preferredTrackId)
{
    auto taken = [this](int id) {
        return std::any_of(m_tracks.begin(), m_tracks.end(), [id](const CompositionTrack& t) { return t.trackId() == id; });
    };
    int id = preferredTrackId;
    // A preferred id is kept only when it is positive and free. Otherwise the smallest free id
    // from 1 is taken: with ids 1, 2 and 4 taken, a preferred 2 becomes 3.
    if (id <= 0 || taken(id)) {
        id = 1;
        while (taken(id))
            ++id;
    }
    return m_tracks.emplace_back(kind, id);
}

MediaTime Composition::duration() const
{
    MediaTime latest = MediaTime::zero();
    for (const CompositionTrack& track : m_tracks)
        for (const CompositionSegment& segment : track.segments()) {
            const MediaTime end = MediaTimeRange{segment.at, segment.sourceRange.duration}.end();
            // Segments whose end is not a valid time are skipped.
            if (end.isValid() && compare(end, latest) > 0)
                latest = end;
        }
    return latest;
}

} // namespace platform::media
