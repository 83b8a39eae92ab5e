#pragma once
// One output track of an export: a composition segment decoded, cut to its range, re-encoded and
// handed out as packets for the session's muxer. ExportVideoTrack and ExportAudioTrack fill in
// how frames are made; the base drives the encoder. One thread (the session's).

#include "platform/media/Composition.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/SegmentDecoder.h"

#include <cmath>

namespace platform::media {

class ExportTrack {
public:
    virtual ~ExportTrack() = default;

    // Opens the source and the encoder and adds the output stream to output (before its header
    // is written). False with the reason in *error.
    virtual bool open(const CompositionSegment& segment, AVFormatContext* output, QString* error) = 0;

    // The next encoded packet, its times in the output stream's time base: 0 with a packet,
    // AVERROR_EOF once the track is complete, another negative code on failure (see errorText).
    int receivePacket(AVPacket* packet);
    // How far the track has got, in seconds of the output.
    double doneSeconds() const { return m_doneSeconds; }
    const QString& errorText() const { return m_errorText; }
    // Whether the failure was the source's (opening or decoding it) rather than the program's own
    // means (the encoder, a conversion, memory), and FFmpeg's code for it (0 when none).
    bool failedInSource() const { return m_failedInSource; }
    int errorCode() const { return m_errorCode; }
    // Where the source's data ended, in seconds of the source, when the track failed because the
    // file ends inside the range (a download that stopped half-way); NaN otherwise.
    double sourceDataEndSeconds() const { return m_sourceDataEndSeconds; }

protected:
    // Hands the encoder its next frame (0), or tells that there are no more (AVERROR_EOF), or
    // fails (another code, with m_errorText set).
    virtual int sendNextFrame() = 0;

    int fail(const QString& what, int code);
    int failInSource(const QString& what, int code)
    {
        m_failedInSource = true;
        return fail(what, code);
    }
    // Called at the end of the source's frames, which reached reachedSeconds (NaN: none came): where
    // that is before the range's end and the file stops holding the stream (a download that stopped
    // half-way, SegmentDecoder::dataEndSeconds), the track fails, telling how far the data reaches;
    // a stream that only ends there (sound shorter than the picture) does not (0).
    int failIfDataEndsBefore(const SegmentDecoder& source, double reachedSeconds, double endSeconds,
                             double toleranceSeconds);
    // Opens m_encoder, set up, for output and adds m_stream with its parameters and time base.
    // False with the reason in *error: "cannot open the <encoderName> encoder: ..." or "cannot
    // add the <kind> stream".
    bool openEncoderStream(AVFormatContext* output, const QString& encoderName, const QString& kind,
                           QString* error);

    CodecContextPtr m_encoder;
    AVStream* m_stream = nullptr;
    double m_doneSeconds = 0;
    QString m_errorText;
    int m_errorCode = 0;
    bool m_failedInSource = false;
    double m_sourceDataEndSeconds = NAN;

private:
    bool m_flushed = false;
};

} // namespace platform::media
