#pragma once
// Decodes one video stream of an opened input into a VideoFrameQueue, on the calling thread (a
// player item's own thread), until the queue is stopped. Decoding waits while no output wants
// frames and while the queue is full; it follows the queue's seek requests: it seeks to the key
// frame before the target and queues nothing before the frame that covers the target. At the end
// of the stream it waits for the next seek.
//
// Decodes with one thread or slice threads: frame threading would double the latency of the first
// frame and of every seek.
//
// Falling behind: once a picture comes out of the decoder later than the picture after it falls
// due by the item's clock (a busy machine), the pictures no other picture refers to are left
// undecoded until the decoder is ahead of the clock again. They would be shown late or not at all;
// the time goes to the pictures that can still be shown on time. A stream of decode times only
// (PictureTimes) has every picture decoded: its pictures' times count them.

#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PictureTimes.h"

namespace platform::media {

class VideoFrameQueue;

class VideoDecoder {
public:
    // input is borrowed and must outlive run(); streamIndex names a video stream of it.
    VideoDecoder(AVFormatContext* input, int streamIndex, VideoFrameQueue& queue);

    void run();

private:
    bool openDecoder();
    void seekTo(const MediaTime& target);
    // Decodes what the decoder holds; returns false when the queue has stopped.
    bool receiveFrames(uint64_t generation);
    bool deliver(AVFrame* frame, uint64_t generation);
    bool queue(const AVFrame* frame, const MediaTime& pts, uint64_t generation);
    MediaTime presentationTime(const AVFrame* frame) const;
    void setBehind(bool behind);

    AVFormatContext* const m_input;
    const int m_streamIndex;
    VideoFrameQueue& m_queue;
    CodecContextPtr m_decoder;
    FrameConverter m_converter;
    FramePtr m_frame = makeFrame();
    PictureTimes m_pictureTimes;
    // While catching up with a seek: the target, and the last frame before it, held undecoded to
    // RGBA in case the stream ends before a frame covers the target.
    MediaTime m_catchUpTarget;
    FramePtr m_held = makeFrame();
    bool m_holding = false;
    int64_t m_startPts = 0; // the presentation's origin in the stream's time base
    int m_rotation = 0;     // clockwise degrees that turn a picture upright
    bool m_loggedReadError = false;
    bool m_behind = false;  // leaving out unreferenced pictures to catch up with the clock
    double m_frameSeconds = 0;  // one picture's duration, from the stream's rate (0: unknown)
};

} // namespace platform::media
