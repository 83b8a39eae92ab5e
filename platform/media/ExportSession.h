#pragma once
// Exports a Composition to a file on a thread of its own, with a named preset.
//
// Preset "1280x720" (presetName1280x720): H.264 through libx264 with its default settings and AAC
// at 128 kb/s; the picture is scaled to fit within 1280 x 720 with its aspect ratio kept, never
// enlarged, to even dimensions (outputFrameSize). Output file type MPEG-4; with network-use
// optimisation the movie header is written at the front of the file.
//
// The composition's first video track and first audio track are exported, each from its first
// segment; an empty track is skipped; a composition without segments fails, and so does one whose
// range holds no sample of its source (failedForEmptyRange). A range within the data of a file cut
// short (a download that stopped half-way) exports; one reaching past it fails on the source's side
// with where the data ends (ExportFailure::dataEndSeconds).
//
// Files: the output is written to a part file beside the output path and renamed onto it on
// success (replacing a file there, see PartFile); on failure or cancellation nothing is left at the
// output path (a file already there stays as it was). An output path that is the file of a source of the
// composition is refused.
//
// Threads: configure, then call exportAsynchronously once, from one thread. The work and the
// completion run on the session's own thread. status(), progress() and errorText() may be read from
// any thread; errorText() is final once status() reads Completed, Failed or Cancelled. The session
// must outlive its export: its destructor cancels a running export and waits for it, except when
// the last owner lets it go inside its own completion (a session may be kept alive by a
// std::shared_ptr captured in its completion, which is released after the call).

#include "platform/media/Composition.h"
#include "platform/media/ExportFailure.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::media {

inline const QString presetName1280x720 = QStringLiteral("1280x720");
// The frame the 1280 x 720 preset fits pictures into; also the size of the filter route's movie.
inline constexpr QSize presetFrameSize1280x720(1280, 720);

// The picture size of the 1280 x 720 preset for a source of the given stored size.
QSize outputFrameSize(const QSize& source);

class ExportSession {
public:
    enum class Status { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };
    enum class FileType { Mpeg4 };

    ExportSession(const Composition& composition, const QString& presetName);
    ~ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    void setOutputUrl(const QUrl& url) { m_outputUrl = url; }
    const QUrl& outputUrl() const { return m_outputUrl; }
    void setOutputFileType(FileType type) { m_fileType = type; }
    void setShouldOptimizeForNetworkUse(bool on) { m_optimizeForNetworkUse = on; }

    // Starts the export; completion runs on the session's thread when it has ended. A second call
    // is ignored (logged).
    void exportAsynchronously(std::function<void()> completion);
    // Asks a running export to stop; it ends Cancelled.
    void cancelExport() { m_cancelRequested = true; }
    // Waits until the export has ended and its completion has run (at once when none was started).
    // Not from the completion itself; the caller keeps the session alive meanwhile.
    void waitUntilFinished();

    Status status() const { return m_status.load(std::memory_order_acquire); }
    // From 0 to 1, exactly 1 once completed.
    float progress() const { return m_progress.load(std::memory_order_relaxed); }
    QString errorText() const { return failure().detail; }
    // Why the export failed, with its side (the source, the output file, the time range, the
    // program's own means); final once status() reads Failed.
    ExportFailure failure() const;
    // True once the export has failed because its time range holds no sample of the source (no
    // picture and no sound there): nothing is written then, never an empty file.
    bool failedForEmptyRange() const { return m_emptyRange.load(std::memory_order_acquire); }

private:
    void run();
    // The export itself; returns the final status and fills the failure.
    Status exportFile(ExportFailure* failure);

    const Composition m_composition;
    const QString m_presetName;
    QUrl m_outputUrl;
    FileType m_fileType = FileType::Mpeg4;
    bool m_optimizeForNetworkUse = false;

    std::atomic<Status> m_status{Status::Unknown};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_emptyRange{false};
    mutable std::mutex m_errorMutex;
    ExportFailure m_failure;
    std::function<void()> m_completion;
    std::thread m_thread;
};

} // namespace platform::media
