#include "platform/media/Asset.h"

#include "platform/media/FFmpeg.h"

#include <algorithm>

namespace platform::media {

MediaTime mediaDuration(const AVFormatContext* input)
{
    if (!input)
        return MediaTime::invalid();
    const int64_t origin = presentationOrigin(input);
    // The container's own duration cannot be taken as it stands: an MP4 counts an empty edit at its
    // start, a Matroska segment its clock's 0, a transport stream neither.
    int64_t end = AV_NOPTS_VALUE;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const int index = bestStream(input, type);
        if (index < 0)
            continue;
        const AVStream* stream = input->streams[index];
        if (stream->start_time == AV_NOPTS_VALUE || stream->duration == AV_NOPTS_VALUE || stream->duration < 0)
            continue;
        const int64_t streamEnd = av_rescale_q(stream->start_time + stream->duration, stream->time_base, AV_TIME_BASE_Q);
        end = end == AV_NOPTS_VALUE ? streamEnd : std::max(end, streamEnd);
    }
    int64_t length = AV_NOPTS_VALUE;
    if (end != AV_NOPTS_VALUE) {
        length = end - origin;
    } else if (input->duration != AV_NOPTS_VALUE && input->duration >= 0) {
        // Measured from the clock's 0 where it reaches past the origin; a length shorter than the
        // origin can only have been measured from the origin.
        length = input->duration > origin ? input->duration - origin : input->duration;
    }
    if (length == AV_NOPTS_VALUE)
        return MediaTime::invalid();
    return MediaTime::make(std::max<int64_t>(length, 0), AV_TIME_BASE);
}

Asset::Asset(const QUrl& url, bool /*preferPreciseDuration*/)
    : m_url(url)
{
    read(openInput(url, &m_errorText, nullptr, StreamProbe::WhenHeaderIsIncomplete).get());
}

Asset::Asset(AVIOContext* io)
{
    read(openInput(io, &m_errorText, StreamProbe::WhenHeaderIsIncomplete).get());
}

void Asset::read(const AVFormatContext* input)
{
    if (!input)
        return;
    m_readable = true;
    m_duration = mediaDuration(input);
    // The stream a player takes comes first of its kind, so the first track is the one played.
    const int bestVideo = bestStream(input, AVMEDIA_TYPE_VIDEO);
    const int bestAudio = bestStream(input, AVMEDIA_TYPE_AUDIO);
    auto add = [&](int i) {
        const AVStream* stream = input->streams[i];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            return; // cover art is no video track
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            m_tracks.push_back({i, TrackKind::Video, QSize(par->width, par->height)});
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
            m_tracks.push_back({i, TrackKind::Audio, QSize()});
    };
    for (int best : {bestVideo, bestAudio})
        if (best >= 0)
            add(best);
    for (int i = 0; i < int(input->nb_streams); ++i)
        if (i != bestVideo && i != bestAudio)
            add(i);
}

std::vector<AssetTrack> Asset::tracksWithKind(TrackKind kind) const
{
    std::vector<AssetTrack> result;
    for (const AssetTrack& track : m_tracks)
        if (track.kind == kind)
            result.push_back(track);
    return result;
}

} // namespace platform::media
