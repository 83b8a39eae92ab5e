#pragma once
// The end of an export: draws every frame it receives fitted inside its frame size with its aspect
// ratio kept (fittedSize), centred, the rest black; a picture of the frame's own shape fills it
// exactly. It reads the picture back without stalling the processing queue
// and hands it to a MovieEncoder, which encodes on its own thread into a QuickTime movie (see
// MovieEncoder.h for the file).
//
// Read-back: the processing queue only queues the stretch and a fence; a read-back queue of the
// writer's own (a second GL thread whose context shares the textures) waits for the fence and
// reads the pixels. With a software renderer reading back means waiting for the rendering, and
// this way the processing queue goes on with the next frame meanwhile.
//
// Frames in memory (a queue that computes on the CPU) are stretched on the CPU, if they are not of
// the frame size already, and handed to the encoder as they are: no GL work at all. The writer
// takes them as the encoder's 4:2:0 planes too (takesYuv420), and a picture it stretches to the
// whole frame it writes as those planes straight away: the encoder then converts nothing. A
// source's decoded pictures that fill the frame it takes as they are (takesDecodedFrames) and
// converts each row as the stretch uses it.
//
// Life: made on the main thread, on a path and a frame size (the part file beside the path is
// created at once; a failure is logged, kept in errorText() and the writer then drops everything)
// -> startRecording -> frames and audio -> finishRecording, which puts the finished movie at the
// path, or cancelRecording, which leaves nothing there. Frames that arrive before startRecording or
// after the end are left out. A writer released unfinished is cancelled: an earlier file at the
// path stays as it was.
//
// Failure: a write that fails (a full disk, a file grown past its limit) or an encoder error
// spoils the movie; the failure block then runs once, on the encoder's thread, with the reason,
// and finishing leaves nothing at the path. isCompleted() is true only for a movie put in place.
//
// Audio: with passthrough on, a source that is told to use this writer as its audio target calls
// setHasAudioTrack (which gives the writer its audio input, passthrough as set at that moment),
// then setAudioSourceFormat with its first audio track, then appendAudioPacket for each packet,
// copied into the file unchanged.
//
// Synchronized encoding: a source reads its next frame or packet only when isReadyForMoreVideo()
// or isReadyForMoreAudio() says the matching input can take it. A frame or packet that arrives when
// the input is full after all is left out with a log line.
//
// End of processing: runs the completion block once, on the signalling thread (with none set, it
// finishes recording).
//
// finishRecording and cancelRecording: the first of them ends the writer. On the main thread
// finishRecording marks the inputs finished and finishes the file before returning (waiting for the
// processing queue, the read-back and the encoder); from any other thread it only queues that work
// onto the main thread (waiting there could deadlock against a detach on the main thread, which
// waits for the processing queue), and a later call on the main thread does it at once.
// With a movie-ended block set, finishing waits only for the processing queue and the read-back:
// the encoder's last frames, the trailer and the rename (seconds for a grainy picture) run on the
// encoder's thread, so the window goes on meanwhile; the block then runs once on the main thread,
// complete or not (isMovieEnded() is true from then on, isCompleted() tells which).
// cancelRecording ends the writer at once from any thread but the processing queue's own, and
// stops a movie still being finished: nothing of it is left at the path.
//
// Threads: frames arrive on the processing queue; the other members may be called from any
// thread, and the last handle may be released on any thread.

#include "platform/gpu/ImageGraph.h"
#include "platform/media/ExportFailure.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ImageBuffers.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace platform::gpu {

class MovieEncoder;
class ShaderPass;

class MovieWriter final : public ImageConsumer {
public:
    MovieWriter(ProcessingQueue& queue, const QString& path, QSize frameSize);
    ~MovieWriter() override;

    QSize frameSize() const { return m_frameSize; }

    void setShouldPassthroughAudio(bool passthrough) { m_passthroughAudio = passthrough; }
    bool shouldPassthroughAudio() const { return m_passthroughAudio; }
    void setHasAudioTrack(bool hasAudioTrack);
    bool hasAudioTrack() const { return m_hasAudioTrack; }
    void setAudioSourceFormat(const AVCodecParameters* parameters, AVRational timeBase);
    void appendAudioPacket(media::PacketPtr packet);

    bool isReadyForMoreVideo() const;
    bool isReadyForMoreAudio() const;

    void startRecording();
    void finishRecording();
    void cancelRecording();
    // True once the writer has ended: finished, cancelled, or never able to write.
    bool isFinished() const { return m_finished; }
    // True once the whole movie is at its path.
    bool isCompleted() const;
    // True once the movie has ended: at its path, failed, cancelled or never begun; false while
    // the encoder still finishes it.
    bool isMovieEnded() const;
    // Why the movie could not be written (empty while nothing went wrong), and in failure() on
    // which side: the file (Destination) or the program's own means (Program).
    QString errorText() const;
    media::ExportFailure failure() const;

    void setCompletionBlock(std::function<void()> completion);
    // Set before finishing, on the main thread; see finishRecording above.
    void setMovieEndedBlock(std::function<void()> ended);
    // Set before startRecording; see Failure above.
    void setFailureBlock(std::function<void(const media::ExportFailure&)> failure);

    void newFrame(const GpuFramePtr& frame) override;
    QSize stretchedFrameSize(QSize frameSize) const override { return fittedSize(frameSize); }
    // Frames of the whole frame size, with the encoder's matrix.
    bool takesYuv420(QSize frameSize, media::YuvMatrix* matrix) const override;
    // Decoded pictures that fill the whole frame (on a queue that computes on the CPU).
    bool takesDecodedFrames(QSize frameSize) const override;
    // The size a picture of the given size is drawn at: as large as fits inside the frame size
    // with its aspect ratio kept, to even sides; the frame size itself for a picture of its shape.
    QSize fittedSize(QSize picture) const;
    // A fitted picture in the middle of a black frame of the frame size.
    QImage centredOnBlack(const QImage& picture) const;
    void endProcessing() override;

private:
    enum class State { Idle, Recording, Finished };
    int videoInFlight() const;
    enum class Ending { Finish, Cancel };
    void end(Ending ending);
    void releaseReadback();
    // Reads the fitted picture into the middle of a black frame.
    void readBack(const GpuFramePtr& frame, void* fence, media::MediaTime time);   // read-back queue
    media::FramePtr makePicture();                                                 // read-back queue
    void writeFromMemory(const GpuFrame& frame);                                   // processing queue
    // A picture of that shown size fitted into the frame, for the encoder to convert.
    media::FramePtr rgbaPicture(const QImage& image, QSize shownSize);             // processing queue

    ProcessingQueue& m_queue;
    const QSize m_frameSize;
    std::unique_ptr<MovieEncoder> m_encoder;
    // After the encoder: its tasks append to it. Released once the writer has ended.
    std::unique_ptr<ProcessingQueue> m_readback;
    std::unique_ptr<QObject> m_mainThreadContext;

    std::atomic<State> m_state{State::Idle};
    std::atomic<bool> m_passthroughAudio{false};
    std::atomic<bool> m_hasAudioTrack{false};
    std::mutex m_endMutex;   // one ending at a time
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_completionRun{false};
    std::atomic<bool> m_finishesInBackground{false};
    std::atomic<int> m_readbacksInFlight{0};

    std::mutex m_completionMutex;
    std::function<void()> m_completion;

    // Processing queue only.
    std::unique_ptr<ShaderPass> m_scalePass;
    media::ImageBuffers m_stretchedImages;
    media::Yuv420Buffers m_stretchedPlanes;
    media::FrameConverter m_decodedConverter;
    // Read-back queue only: framebuffers are not shared between contexts, so the read-back
    // attaches each frame's texture to one of its own; pictures come from a pool of buffers.
    unsigned m_readFramebuffer = 0;
    media::BufferPoolPtr m_pictureBuffers;
};

} // namespace platform::gpu
