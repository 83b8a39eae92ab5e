#pragma once
// The FFmpeg half of the movie writer: encodes RGBA pictures with libx264 (its defaults, yuv420p)
// and copies compressed audio packets unchanged into a QuickTime movie, on a thread of its own.
//
// The file: QuickTime ("mov") whatever the path's extension; one H.264 track at exactly the frame
// size; optionally one audio track copied from the source (passthrough), or re-encoded as AAC when
// a QuickTime movie cannot carry its codec (Opus, FLAC, AAC in ADTS frames, ...); fragmented every
// second (an empty moov first, then one fragment per second), so a file cut off mid-way still
// plays up to its last complete fragment. It is written under a part name beside the path and
// renamed onto it only when finished whole (see PartFile): a failed or cancelled movie leaves
// nothing at the path and a file already there as it was.
//
// Failure: the first error that spoils the movie (a write, the encoder, the trailer, the rename)
// is logged, kept in failure() (its side: the file or the program's own means) and handed once to
// the failure handler, on the encoder's thread; everything after it is dropped.
//
// Times: each picture keeps its presentation time. The session starts at the earliest sample of
// the start (the first picture and the audio that came before it): that time becomes 0 in the file.
// Left out, with a log line: pictures whose time is invalid, not numeric, equal to the previous
// picture's or earlier than it; audio packets earlier than the session start.
//
// Threads: every member may be called from any thread. The appends never block; the caller keeps
// the queue short by asking pendingVideo()/pendingAudio(). finish() waits until everything queued
// has been written and the file is closed; it is idempotent. finishInBackground() ends the movie
// the same way without waiting: the encoder's flush (libx264 holds many frames of lookahead), the
// trailer and the rename run on the encoder's thread, which then runs the end handler. cancel()
// removes the part file at once and returns without waiting, also while a finish runs: the encoder
// drops what is queued, stops flushing and frees itself on its own thread (the destructor waits for
// it); after any of them, isComplete() tells whether the movie is at its path, once isEnded().

#include "platform/media/AudioTranscoder.h"
#include "platform/media/ExportFailure.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PartFile.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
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

    // False when the file could not be created (logged, errorText()); appends are then dropped.
    bool isValid() const { return m_valid; }
    // Set before the first append; runs at most once, on the encoder's thread.
    void setFailureHandler(std::function<void(const media::ExportFailure&)> handler);
    media::ExportFailure failure() const;
    QString errorText() const { return failure().detail; }
    // True once finish() has put the whole movie at its path.
    bool isComplete() const { return m_complete; }
    QSize frameSize() const { return m_frameSize; }

    // Gives the movie its audio track: the source track's parameters and time base. Must come
    // before the first picture; later calls are ignored.
    void setAudioFormat(const AVCodecParameters* parameters, AVRational timeBase);

    // The matrix pictures are turned into the encoder's 4:2:0 with (and the file is tagged with).
    media::YuvMatrix yuvMatrix() const { return media::defaultYuvMatrix(m_frameSize.height()); }

    // A picture of exactly frameSize(): an AVFrame in AV_PIX_FMT_RGBA, or in AV_PIX_FMT_YUV420P
    // already converted as RgbaToYuv does with yuvMatrix() (encoded as it is).
    void appendVideo(media::FramePtr picture, media::MediaTime presentationTime);
    // A compressed audio packet in the time base given to setAudioFormat.
    void appendAudio(media::PacketPtr packet);

    int pendingVideo() const { return m_pendingVideo; }
    int pendingAudio() const { return m_pendingAudio; }

    void finish();
    // Set before finishing; runs once on the encoder's thread when the movie has ended, complete
    // or not (also after a cancel).
    void setEndHandler(std::function<void()> handler);
    void finishInBackground();
    void cancel();
    // True once the file is closed: the movie is at its path, failed or cancelled.
    bool isEnded() const { return m_ended; }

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
    void encodePicture(const AVFrame* picture, media::MediaTime time);
    void drainEncoder();
    void writeAudio(media::PacketPtr packet);
    void queueAudioForFile(media::PacketPtr packet);   // before the header: held; after: written
    void closeFile();
    void queueEnd();   // queues the end of the movie once
    using Side = media::ExportFailure::Side;
    // "what: FFmpeg's text for errorCode"; failWith takes the whole message.
    void fail(Side side, const QString& what, int errorCode);
    void failWith(Side side, const QString& message, int errorCode = 0);

    const QString m_path;
    const QSize m_frameSize;
    media::PartFile m_part;
    std::mutex m_partMutex;   // the part file: committed by the encoder's thread, removed by cancel()
    bool m_valid = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_ended{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    std::atomic<int> m_pendingVideo{0};
    std::atomic<int> m_pendingAudio{0};
    media::CodecParametersPtr m_audioParameters;
    AVRational m_audioTimeBase{0, 1};            // of the packets written (the transcoder's, if any)
    std::unique_ptr<media::AudioTranscoder> m_audioTranscoder;   // set with the format; then encoder thread
    bool m_finishing = false;
    media::ExportFailure m_failure;
    std::function<void(const media::ExportFailure&)> m_failureHandler;
    std::function<void()> m_endHandler;
    std::thread m_thread;

    // Encoder thread only.
    media::OutputFormatPtr m_output;
    media::CodecContextPtr m_video;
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
