#pragma once
// A movie source on a file: reads the first video track as frames and, when it has an audio
// target, the first audio track as compressed packets for that target. Both carry their times on
// the presentation's timeline (presentationOrigin reads 0), the one the player shows.
//
// Reading runs on a thread of its own: demuxing, decoding (libavcodec's automatic threads) and the
// conversion to RGBA (FrameConverter) happen there; the processing queue only uploads and filters.
// Where every target takes the decoder's pictures as they are (ImageConsumer::takesDecodedFrames,
// asked on the processing queue at each frame), the next frames go unconverted and the targets
// convert only the rows they use; a picture whose targets have changed meanwhile is converted on
// the processing queue.
// With synchronized encoding the source reads its next frame or packet only when the writer's
// matching input can take it, so no frame is dropped for lack of room. When every sample has been
// read and handed on, the progress becomes exactly 1 and the targets get the end of processing on
// the processing queue.
//
// Progress (single precision, readable from any thread):
//   0 before the first frame, and when not started, failed or cancelled;
//   while reading, the presentation time of the last video frame taken from the file over the
//   file's duration (kept below 1 until the end);
//   exactly 1 once every sample has been read.
//
// Failure: a file that cannot be opened or decoded, has no video track, fails to read part-way,
// is shorter than its own index says (a download that stopped half-way, or a file cut short while
// it was read: the failure tells where its data ends), or is damaged (more than
// one in a hundred of the frames it holds did not decode, or of its sound packets did not reach the
// writer; see kMissingAllowedPerHundred) ends the reading: it is
// logged, the progress goes back to 0, no end of processing is signalled, and the failure block
// runs once with the reason, on the source's thread.
//
// Ownership: the writers given for audio and synchronized encoding are watched, not owned; one
// that goes away is simply no longer served. Destroying a source stops its reading at once and
// signals nothing.

#include "platform/gpu/MovieSource.h"
#include "platform/media/ExportFailure.h"
#include "platform/media/FrameConverter.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::gpu {

class MovieWriter;

class FileMovieSource final : public MovieSource {
public:
    FileMovieSource(ProcessingQueue& queue, const QUrl& url);
    ~FileMovieSource() override;

    const QUrl& url() const { return m_url; }

    // Makes the writer this source's audio target (it gets its audio input now).
    void setAudioEncodingTarget(const std::shared_ptr<MovieWriter>& writer);
    void enableSynchronizedEncodingUsingMovieWriter(const std::shared_ptr<MovieWriter>& writer);

    // Set before startProcessing.
    void setFailureBlock(std::function<void(const media::ExportFailure&)> failure) { m_failure = std::move(failure); }
    // Why the reading failed (empty while it has not); always on the source's side.
    QString errorText() const { return failure().detail; }
    media::ExportFailure failure() const;

    void startProcessing() override;
    void cancelProcessing() override;

    float progress() const { return m_progress; }

private:
    void run();
    // Waits until ready() holds or the source stops; false when it stopped.
    template <typename Ready>
    bool waitUntil(Ready ready);
    void stopReading();
    void fail(const QString& reason, int errorCode,
              double dataEndSeconds = std::numeric_limits<double>::quiet_NaN());
    bool targetsTakeDecodedFrames(QSize size) const;                              // processing queue
    GpuFramePtr decodedFrame(media::FramePtr picture, media::MediaTime time);     // processing queue

    const QUrl m_url;
    std::weak_ptr<MovieWriter> m_audioTarget;
    std::weak_ptr<MovieWriter> m_synchronizedWriter;
    std::function<void(const media::ExportFailure&)> m_failure;

    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_framesOnQueue{0};
    std::atomic<bool> m_targetsTakeDecoded{false};   // as found at the last frame delivered
    media::FrameConverter m_queueConverter;          // processing queue only
    mutable std::mutex m_waitMutex;
    media::ExportFailure m_failureMet;
    std::condition_variable m_wake;
    std::thread m_thread;
};

} // namespace platform::gpu
