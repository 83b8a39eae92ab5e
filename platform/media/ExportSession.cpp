/*
 * Runs an export. exportAsynchronously starts a thread that runs run(), which calls exportFile,
 * logs any failure, publishes the failure and the final status, and then calls the completion.
 * exportFile checks the preset, the output path and the segments, then opens a part file and an
 * MP4 muxer writing to it. It opens one ExportTrack per exported segment, writes the header, and
 * then keeps writing whichever pending packet has the earliest decode time until every track has
 * ended, updating progress as it goes. The trailer, the close and the part file's commit finish
 * the job; any early return leaves the part file uncommitted.
 */
#include "platform/media/ExportSession.h"

#include "platform/media/ExportAudioTrack.h"
#include "platform/media/ExportVideoTrack.h"
#include "platform/media/PartFile.h"
#include "platform/media/SameFile.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::media {

namespace {

// Only the first track of the kind is looked at: if it is empty, a later track of the same kind is
// not tried.
const CompositionSegment* firstSegment(const Composition& composition, TrackKind kind)
{
    for (const CompositionTrack& track : composition.tracks())
        if (track.kind() == kind)
            return track.segments().empty() ? nullptr : &track.segments().front();
    return nullptr;
}

} // namespace

// Shrinks a picture to fit within 1280 x 720 with its aspect ratio kept, never enlarging it, and
// rounds each side down to even with a floor of 2. For example, 3000 x 1000 is wider than 16:9, so
// it becomes 1280 x 426 (1000*1280/3000 = 426.67, truncated). 1920 x 1080 ties in the ratio test
// and takes the height branch: 720 high and 1280 wide. A 640 x 481 source fits and gives 640 x
// 480. The 64-bit products cannot overflow for int sizes.
QSize outputFrameSize(const QSize& source)
{
    const qint64 w = source.width(), h = source.height();
    const qint64 presetWidth = presetFrameSize1280x720.width(), presetHeight = presetFrameSize1280x720.height();
    if (w <= 0 || h <= 0)
        return {};
    qint64 outW = w, outH = h;
    if (w > presetWidth || h > presetHeight) {
        if (w * presetHeight > h * presetWidth) { // wider than 16:9: the width limits
            outW = presetWidth;
            outH = h * presetWidth / w;
        } else {
            outH = presetHeight;
            outW = w * presetHeight / h;
        }
    }
    return QSize(int(std::max<qint64>(2, outW & ~qint64(1))), int(std::max<qint64>(2, outH & ~qint64(1))));
}

ExportSession::ExportSession(const Composition& composition, const QString& presetName)
    : m_composition(composition)
    , m_presetName(presetName)
{
}

ExportSession::~ExportSession()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Released by its own completion: the thread touches nothing of the session any more.
        m_thread.detach();
        return;
    }
    // The export loop checks this flag before each packet, so the join waits at most for one write
    // and one refill.
    m_cancelRequested = true;
    m_thread.join();
}

void ExportSession::waitUntilFinished()
{
    // Joining from the session's own thread would deadlock; std::thread::join throws
    // resource_deadlock_would_occur then.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

ExportFailure ExportSession::failure() const
{
    std::lock_guard lock(m_errorMutex);
    return m_failure;
}

void ExportSession::exportAsynchronously(std::function<void()> completion)
{
    Status expected = Status::Unknown;
    // Only a call finding Unknown starts the export, so a second call never starts a second
    // thread.
    if (!m_status.compare_exchange_strong(expected, Status::Waiting)) {
        platform::systemLog(platform::logExport(), QStringLiteral("ExportSession: an export was asked for twice; the second is ignored"));
        return;
    }
    m_completion = std::move(completion);
    // The thread uses this session, which is why the destructor cancels and joins it.
    m_thread = std::thread([this] { run(); });
}

void ExportSession::run()
{
    m_status.store(Status::Exporting, std::memory_order_release);
    ExportFailure failure;
    const Status outcome = exportFile(&failure);
    const QString& error = failure.detail;
    if (outcome == Status::Completed)
        m_progress = 1.0f;
    else
        platform::systemLog(platform::logExport(), QStringLiteral("ExportSession: export to %1 %2%3")
                                .arg(m_outputUrl.toString(),
                                     outcome == Status::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"),
                                     error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    {
        std::lock_guard lock(m_errorMutex);
        m_failure = failure;
    }
    // The completion is moved into a local, so it is released when run returns, after the call.
    // That release may be the one that destroys the session.
    std::function<void()> completion = std::move(m_completion);
    m_completion = nullptr;
    // A release store made after the failure is written, so a reader that sees the final status
    // also reads the final failure.
    m_status.store(outcome, std::memory_order_release);
    if (completion)
        completion();
    // The completion may have released the session: nothing of it is touched from here on.
}

ExportSession::Status ExportSession::exportFile(ExportFailure* failure)
{
    using Side = ExportFailure::Side;
    // Replaces the whole failure, which resets dataEndSeconds to NaN; trackFailed sets that field
    // afterwards.
    const auto failed = [failure](Side side, const QString& detail, int errorCode = 0) {
        *failure = ExportFailure{side, errorCode, detail};
        return Status::Failed;
    };
    if (m_presetName != presetName1280x720) {
        return failed(Side::Program, QStringLiteral("unsupported preset \"%1\"").arg(m_presetName));
    }
    if (!m_outputUrl.isLocalFile() || m_outputUrl.toLocalFile().isEmpty()) {
        return failed(Side::Destination, QStringLiteral("the output address is not a file"));
    }
    const QString outputPath = m_outputUrl.toLocalFile();
    const CompositionSegment* video = firstSegment(m_composition, TrackKind::Video);
    const CompositionSegment* audio = firstSegment(m_composition, TrackKind::Audio);
    if (!video && !audio) {
        return failed(Side::Range, QStringLiteral("the composition holds nothing to export"));
    }
    // Refuses to write over a local source file, checked through isSameFile rather than by
    // comparing the text of the paths.
    for (const CompositionSegment* segment : {video, audio})
        if (segment && segment->source.isLocalFile() && isSameFile(segment->source.toLocalFile(), outputPath)) {
            return failed(Side::Destination,
                          QStringLiteral("the output file %1 is the source being read; choose another path").arg(outputPath));
        }

    // Written beside the output and renamed onto it at the end, so that a failure leaves nothing there.
    PartFile part(outputPath);
    if (!part.isOpen())
        return failed(Side::Destination, part.errorText(), AVERROR(part.errorNumber()));
    const QByteArray temporaryPath = QFile::encodeName(part.path());

    AVFormatContext* rawOutput = nullptr;
    int rc = avformat_alloc_output_context2(&rawOutput, nullptr, "mp4", temporaryPath.constData());
    // Owned from here on, so every early return frees the muxer.
    OutputFormatPtr output(rawOutput);
    if (rc < 0 || !output) {
        return failed(Side::Program, QStringLiteral("cannot make an MPEG-4 file: %1").arg(avErrorText(rc)), rc);
    }

    std::vector<std::unique_ptr<ExportTrack>> tracks;
    // The side comes from the track: its source when it failed there, otherwise the program's
    // means. The track's data end is copied too.
    const auto trackFailed = [&failed, failure](const ExportTrack& track, const QString& detail) {
        const Status status = failed(track.failedInSource() ? Side::Source : Side::Program, detail, track.errorCode());
        failure->dataEndSeconds = track.sourceDataEndSeconds();
        return status;
    };
    if (video) {
        auto track = std::make_unique<ExportVideoTrack>();
        QString error;
        if (!track->open(*video, output.get(), &error))
            return trackFailed(*track, error);
        tracks.push_back(std::move(track));
    }
    if (audio) {
        auto track = std::make_unique<ExportAudioTrack>();
        QString error;
        if (!track->open(*audio, output.get(), &error))
            return trackFailed(*track, error);
        tracks.push_back(std::move(track));
    }
    const double totalSeconds = m_composition.duration().seconds();

    // Writes to the part file's path, never the output path, until commit.
    rc = avio_open(&output->pb, temporaryPath.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        return failed(Side::Destination,
                      QStringLiteral("cannot write %1: %2").arg(QString::fromUtf8(temporaryPath), avErrorText(rc)), rc);
    }
    Dictionary options;
    if (m_optimizeForNetworkUse)
        options.set("movflags", "+faststart");
    rc = avformat_write_header(output.get(), options.address());
    if (rc < 0) {
        return failed(Side::Destination, QStringLiteral("cannot write the file header: %1").arg(avErrorText(rc)), rc);
    }

    // Interleave: always write the packet that comes first in time.
    std::vector<PacketPtr> pending;
    // One reusable packet per track holds its next packet; ended marks a track whose encoder is
    // drained.
    std::vector<bool> ended(tracks.size(), false);
    for (size_t i = 0; i < tracks.size(); ++i) {
        pending.push_back(makePacket());
        if (!pending.back())
            return failed(Side::Program, avErrorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    }
    // AVERROR_EOF ends that track. Any other error is recorded through trackFailed, and refill
    // returns false so the caller returns Failed.
    auto refill = [&](size_t i) -> bool {
        const int got = tracks[i]->receivePacket(pending[i].get());
        if (got == AVERROR_EOF) {
            ended[i] = true;
            return true;
        }
        if (got < 0) {
            trackFailed(*tracks[i], tracks[i]->errorText());
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!refill(i))
            return Status::Failed;
    // Not a single packet from any track means the range holds no samples, and the part file is
    // left uncommitted.
    if (std::all_of(ended.begin(), ended.end(), [](bool e) { return e; })) {
        m_emptyRange = true;
        return failed(Side::Range, QStringLiteral("the time range holds no picture and no sound of the source"));
    }
    for (;;) {
        if (m_cancelRequested)
            return Status::Cancelled;
        // Picks the unfinished track with the earliest dts, compared across the streams' time
        // bases. On a tie the lower index (video first) wins.
        size_t next = tracks.size();
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (ended[i])
                continue;
            if (next == tracks.size()
                || av_compare_ts(pending[i]->dts, output->streams[pending[i]->stream_index]->time_base,
                                 pending[next]->dts, output->streams[pending[next]->stream_index]->time_base) < 0)
                next = i;
        }
        if (next == tracks.size())
            break;
        // av_interleaved_write_frame takes the packet's data and leaves the packet blank, so
        // refill can reuse it.
        rc = av_interleaved_write_frame(output.get(), pending[next].get());
        if (rc < 0) {
            return failed(Side::Destination, QStringLiteral("cannot write to the file: %1").arg(avErrorText(rc)), rc);
        }
        if (!refill(next))
            return Status::Failed;
        // Progress follows the slowest unfinished track and is held at 0.99 until Completed. For
        // example, 10 s in total with video done to 4 s and audio to 5 s gives 0.4.
        if (totalSeconds > 0) {
            double done = totalSeconds;
            for (size_t i = 0; i < tracks.size(); ++i)
                if (!ended[i])
                    done = std::min(done, tracks[i]->doneSeconds());
            m_progress = float(std::clamp(done / totalSeconds, 0.0, 0.99));
        }
    }
    rc = av_write_trailer(output.get());
    if (rc < 0)
        return failed(Side::Destination, QStringLiteral("cannot finish the file: %1").arg(avErrorText(rc)), rc);
    rc = avio_closep(&output->pb);
    if (rc < 0)
        return failed(Side::Destination, QStringLiteral("cannot finish the file: %1").arg(avErrorText(rc)), rc);
    // Renames the part file onto the output path; only this step puts anything there.
    if (!part.commit())
        return failed(Side::Destination, part.errorText(), AVERROR(part.errorNumber()));
    return Status::Completed;
}

} // namespace platform::media
