#pragma once
// The audio track of a 1280 x 720 export: the segment's sound cut to its range to the sample,
// resampled to planar float at the source's rate (stereo at most) and encoded as AAC at 128 kb/s.
// Sound that begins after the range's start is preceded by silence, so that it keeps its place
// against the picture.

#include "platform/media/ExportTrack.h"

#include <cmath>

namespace platform::media {

class ExportAudioTrack : public ExportTrack {
public:
    ~ExportAudioTrack() override;
    bool open(const CompositionSegment& segment, AVFormatContext* output, QString* error) override;

private:
    int sendNextFrame() override;
    // Decodes, cuts and resamples into the FIFO until it holds a whole encoder frame or the range
    // has ended.
    int fillFifo();
    // Puts that many samples of silence into the FIFO, as taken from the range.
    int writeSilence(int samples);

    SegmentDecoder m_source;
    SwrPtr m_resampler;
    AudioFifoPtr m_fifo;
    AVChannelLayout m_layout{};
    FramePtr m_decoded = makeFrame();
    FramePtr m_toEncode = makeFrame();
    double m_startSeconds = 0;
    double m_endSeconds = 0;
    double m_reachedSeconds = NAN;  // the end of the latest sound decoded
    int64_t m_samplesWanted = 0;   // the range's length in output samples
    int64_t m_samplesTaken = 0;    // output samples put into the FIFO so far
    int64_t m_samplesSent = 0;     // output samples handed to the encoder so far
    int64_t m_skipSamples = -1;    // output samples to drop before the range's start; -1 before the first frame
    bool m_sourceEnded = false;
};

} // namespace platform::media
