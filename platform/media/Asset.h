#pragma once
// A media asset on a file or web address: its duration, its tracks and the first video track's
// natural size, read once with FFmpeg when the asset is made. Never fails loudly: an address that
// cannot be read gives an asset without tracks whose duration is the invalid time.

#include "platform/media/MediaTime.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <vector>

struct AVFormatContext;
struct AVIOContext;

namespace platform::media {

enum class TrackKind { Video, Audio };

struct AssetTrack {
    int streamIndex = -1;        // the stream's index in the container
    TrackKind kind = TrackKind::Video;
    QSize naturalSize;           // video only: the stored picture size, not turned by any rotation
};

// "The duration" of an opened medium: the one definition that the asset, the player item's end time
// and the export session share. The length of the presentation from its origin
// (presentationOrigin) to the end of the last picture or sound of the streams played, as their
// starts and durations state it; where no stream states both, the container's duration (which a
// Matroska segment measures from its clock's 0 on). The invalid time when it is unknown. A medium
// whose duration reads 0 gives the zero time.
MediaTime mediaDuration(const AVFormatContext* input);

class Asset {
public:
    // Reads the address at once. preferPreciseDuration is accepted so that callers can state what
    // they need, and changes nothing: FFmpeg's duration is the estimate either way.
    explicit Asset(const QUrl& url, bool preferPreciseDuration = false);
    // Reads the bytes that io reads (a file in memory, for one); the asset's address is empty.
    explicit Asset(AVIOContext* io);

    const QUrl& url() const { return m_url; }
    bool isReadable() const { return m_readable; }
    const QString& errorText() const { return m_errorText; }

    MediaTime duration() const { return m_duration; }
    const std::vector<AssetTrack>& tracks() const { return m_tracks; }
    std::vector<AssetTrack> tracksWithKind(TrackKind kind) const;

private:
    void read(const AVFormatContext* input);

    QUrl m_url;
    bool m_readable = false;
    QString m_errorText;
    MediaTime m_duration;
    std::vector<AssetTrack> m_tracks;
};

} // namespace platform::media
