#pragma once
// Reads back what a test wrote: the container's brand, the tracks, the video's times and pictures
// and the audio packets' bytes.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace gputest {

struct MovieProbe {
    bool opened = false;
    QByteArray majorBrand;            // from the leading ftyp box ("qt  " for QuickTime)
    int videoTracks = 0;
    int audioTracks = 0;
    QString videoCodec;
    int width = 0, height = 0;
    std::vector<double> videoTimes;   // packet presentation times in seconds, in order
    std::vector<QByteArray> audioPackets;
    std::vector<QImage> pictures;     // decoded, RGBA (only when asked)
    int decodedFrames = 0;
};

MovieProbe probeMovie(const QString& path, bool decodePictures = false);

} // namespace gputest
