#pragma once
// The video track of a 1280 x 720 export: the segment's frames from its start to its end (a frame
// belongs to the range its middle falls in; a range too short to hold any frame's middle gets the
// picture showing at its start), scaled to outputFrameSize and encoded with libx264's defaults.
// Decodes with all cores.

#include "platform/media/ExportTrack.h"

#include <cmath>

namespace platform::media {

class ExportVideoTrack : public ExportTrack {
public:
    bool open(const CompositionSegment& segment, AVFormatContext* output, QString* error) override;

private:
    int sendNextFrame() override;
    // Nothing sent yet and the latest frame before the range shows at its start: makes it the
    // decoded frame.
    bool takeFrameBeforeTheRange();

    SegmentDecoder m_source;
    SwsPtr m_scaler;
    FramePtr m_decoded = makeFrame();
    FramePtr m_scaled = makeFrame();
    FramePtr m_before = makeFrame();   // the latest frame before the range
    double m_beforeSeconds = 0;
    double m_startSeconds = 0;
    double m_endSeconds = 0;
    double m_frameSeconds = 0;
    double m_reachedSeconds = NAN;     // the end of the latest frame decoded
    int64_t m_lastPts = AV_NOPTS_VALUE;
    bool m_ended = false;
};

} // namespace platform::media
