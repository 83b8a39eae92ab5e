#pragma once
// The FFmpeg half of the movie writer: encodes RGBA pictures with libx264 (its defaults, yuv420p)
// and copies compressed audio packets unchanged into a QuickTime movie, on a thread of its own.
//
// The file: QuickTime ("mov") whatever the path's extension; one H.264 track at exactly the frame
// size; optionally one audio track copied from the source (passthrough); fragmented every second
// (an empty moov first, then one fragment per second), so a file cut off mid-way still plays up to
// its last complete fragment.
//
// Times: each picture keeps its presentation time. The session starts at the earliest sample of
// the start (the first picture and the audio that came before it): that time becomes 0 in the file.
// Left out, with a log line: pictures whose time is invalid, not numeric, equal to the previous
// picture's or earlier than it; audio packets earlier than the session start.
//
// Threads: every member may be called from any thread. The appends never block; the caller keeps
// the queue short by asking pendingVideo()/pendingAudio(). finish() waits until everything queued
// has been written and the file is closed; it is idempotent.

#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaTime.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::gpu {

class MovieEncoder {
public:
    MovieEncoder(const QString& path, QSize frameSize);
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // False when the file could not be created (logged); appends are then dropped.
    bool isValid() const { return m_valid; }
    QSize frameSize() const { return m_frameSize; }

    // Gives the movie its audio track: the source track's parameters and time base. Must come
    // before the first picture; later calls are ignored.
    void setAudioFormat(const AVCodecParameters* parameters, AVRational timeBase);

    // A picture: an AVFrame in AV_PIX_FMT_RGBA of exactly frameSize().
    void appendVideo(media::FramePtr rgba, media::MediaTime presentationTime);
    // A compressed audio packet in the time base given to setAudioFormat.
    void appendAudio(media::PacketPtr packet);

    int pendingVideo() const { return m_pendingVideo; }
    int pendingAudio() const { return m_pendingAudio; }

    void finish();

private:
    struct Item {
        media::FramePtr picture;
        media::MediaTime time;
        media::PacketPtr packet;
        bool finish = false;
    };
    void run();
    void handleVideo(media::FramePtr picture, media::MediaTime time);
    void handleAudio(media::PacketPtr packet);
    bool startFile(AVRational frameRate);   // opens the encoder and writes the header
    void encodePicture(const AVFrame* rgba, media::MediaTime time);
    void drainEncoder();
    void writeAudio(media::PacketPtr packet);
    void closeFile();
    void fail(const QString& what, int errorCode);

    const QString m_path;
    const QSize m_frameSize;
    bool m_valid = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    std::atomic<int> m_pendingVideo{0};
    std::atomic<int> m_pendingAudio{0};
    media::CodecParametersPtr m_audioParameters;
    AVRational m_audioTimeBase{0, 1};
    bool m_finishing = false;
    std::thread m_thread;

    // Encoder thread only.
    media::OutputFormatPtr m_output;
    media::CodecContextPtr m_video;
    media::YuvMatrix m_matrix = media::YuvMatrix::Bt709;
    media::FramePtr m_yuv;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    bool m_headerWritten = false;
    bool m_broken = false;
    media::FramePtr m_firstPicture;          // held until the second shows the frame rate
    media::MediaTime m_firstPictureTime;
    std::deque<media::PacketPtr> m_earlyAudio;  // audio that came before the header
    media::MediaTime m_sessionStart;
    media::MediaTime m_lastVideoTime;
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
};

} // namespace platform::gpu
