/*
 * Helpers for export tests on the real main window. SetUp gives each test process an application
 * name of its own, so the data folder that holds the temporary clip is private to that process.
 * TearDown deletes that folder once the window fixture has torn down. The clip makers paint small
 * test movies frame by frame. The wait helpers poll the controller, some through the Qt event loop
 * and some by sleeping without it. The other helpers read the visible alerts, the hidden part
 * files, a file's bytes and the first decoded picture of a movie.
 */
#include "ExportFixture.h"

#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPainter>
#include <atomic>
#include <chrono>
#include <thread>

void ExportTest::TearDown()
{
    MainWindowTest::TearDown();
    // Deletes the whole data folder, so a temporary clip left by one test cannot reach the next.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
}

void ExportTest::SetUp()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The temporary clip lives in the application's data folder: one of this process's own, so
    // that runs of the same program from other checkouts on the machine never write over it.
    QCoreApplication::setApplicationName(
        QStringLiteral("velmora-tests-%1-%2").arg(program).arg(QCoreApplication::applicationPid()));
    MainWindowTest::SetUp();
}

QColor ExportTest::bandColour(double seconds)
{
    static const QColor bands[] = {QColor(200, 40, 90), QColor(40, 180, 60), QColor(60, 80, 200), QColor(220, 200, 40)};
    // Each band lasts five seconds: 7.5 s gives int(1.5) = 1, the green band; anything from 15 s
    // on clamps to the last band, and a negative time clamps to the first.
    return bands[std::clamp(int(seconds / 5), 0, 3)];
}

QString ExportTest::bandedClip(const QString& name, int seconds, bool audio, int width, int height)
{
    fixtures::ClipOptions options;
    options.width = width;
    options.height = height;
    options.fpsNum = 10;
    // At 10 frames a second, a 4-second clip is 40 frames.
    options.frameCount = seconds * 10;
    options.audio = audio;
    options.gopFrames = 10;
    // frame / 10.0 turns the frame index into seconds, so frame 50 is 5.0 s and paints the second
    // band.
    options.paint = [](int frame, QImage& image) { image.fill(bandColour(frame / 10.0)); };
    return clip(name, options);
}

QString ExportTest::noisyClip(const QString& name, int frames, int width, int height)
{
    fixtures::ClipOptions options;
    options.width = width;
    options.height = height;
    options.fpsNum = 10;
    options.frameCount = frames;
    options.gopFrames = 10;
    options.paint = [](int frame, QImage& image) {
        // The seed depends on the frame, so each frame gets different noise, and no two frames
        // compress against each other.
        quint32 state = 2654435761u * quint32(frame + 1);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // A linear congruential step gives the next pseudo-random pixel value.
                state = state * 1664525u + 1013904223u;
                // The top byte is forced to all ones, the alpha of a 32-bit ARGB pixel, so every
                // pixel is opaque.
                row[x] = state | 0xFF000000u;
            }
        }
    };
    return clip(name, options);
}

QString ExportTest::soundOnlyClip(const QString& name)
{
    using namespace platform::media;
    // The sound comes from a banded clip with picture and audio, written under a different name,
    // and only its audio track is exported.
    const Asset asset(QUrl::fromLocalFile(bandedClip(name + QStringLiteral(".with-picture.mp4"), 2, true)));
    Composition sound;
    const auto audio = asset.tracksWithKind(TrackKind::Audio);
    EXPECT_FALSE(audio.empty());
    // Without an audio track the path is empty, after the expectation above has already recorded
    // the failure.
    if (audio.empty())
        return {};
    sound.addMutableTrack(TrackKind::Audio)
        .insertTimeRange(MediaTimeRange{MediaTime::zero(), asset.duration()}, asset, audio.front(), MediaTime::zero());
    ExportSession session(sound, presetName1280x720);
    const QString path = out(name);
    session.setOutputUrl(QUrl::fromLocalFile(path));
    std::atomic<bool> done{false};
    session.exportAsynchronously([&] { done = true; });
    // The export is waited for here, so the path is complete before it is returned.
    session.waitUntilFinished();
    EXPECT_EQ(session.status(), ExportSession::Status::Completed) << session.errorText().toStdString();
    return path;
}

QStringList ExportTest::partFiles(const QString& folder)
{
    // Part files start with a dot, and QDir lists such files only when QDir::Hidden is given.
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray ExportTest::contents(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExportTest::openWithFilter(const QString& path, int filterIndex)
{
    openAndWaitForTick(path);
    // Index 0 means no filter, so the catalogue choice is left as opened.
    if (filterIndex > 0)
        vc().changeFilterWithButtonTag(filterIndex);
}

bool ExportTest::waitForExportEnd(int timeoutMs)
{
    // qWaitFor runs the event loop between checks, so the export's timers and posted steps go on.
    return QTest::qWaitFor([&] { return !vc().isExporting(); }, timeoutMs);
}

bool ExportTest::waitForSourceProgress(float progress, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // movieFile is null until the GPU export has made its source. Sleeping here keeps the
        // event loop still, so only other threads can move the progress.
        if (vc().movieFile() && vc().movieFile()->progress() >= progress)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool ExportTest::waitForMovieEnd(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (vc().movieWriter() && vc().movieWriter()->isMovieEnded())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int ExportTest::alertCount(const QString& text) const
{
    int count = 0;
    for (const QMessageBox* box : window()->findChildren<QMessageBox*>())
        if (box->isVisible() && (box->text() == text || box->informativeText() == text))
            ++count;
    return count;
}

void ExportTest::closeAlerts()
{
    for (QMessageBox* box : window()->findChildren<QMessageBox*>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage ExportTest::firstPicture(const QString& path)
{
    using namespace platform::media;
    InputFormatPtr input = openInput(QUrl::fromLocalFile(path));
    if (!input)
        return {};
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return {};
    const AVCodec* codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FrameConverter converter;
    bool flushed = false;
    while (!flushed) {
        // At end of input, a null packet tells the decoder to flush, so frames it still holds can
        // come out.
        if (av_read_frame(input.get(), packet.get()) < 0) {
            avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
        } else if (packet->stream_index == index) {
            avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        } else {
            // Packets of other streams are dropped without asking the decoder for a frame.
            av_packet_unref(packet.get());
            continue;
        }
        // The loop ends at the first decoded frame; if the decoder wants more input, the loop
        // reads on.
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return converter.toRgba(frame.get());
    }
    return {};
}

double ExportTest::durationSeconds(const gputest::MovieProbe& probe, double frameSeconds)
{
    if (probe.videoTimes.empty())
        return 0;
    const auto [first, last] = std::minmax_element(probe.videoTimes.begin(), probe.videoTimes.end());
    // The span of the timestamps plus one frame: times from 0.0 to 3.9 with frames of 0.1 s give
    // 4.0 s.
    return *last - *first + frameSeconds;
}

bool ExportTest::near(QColor a, QColor b, int tolerance)
{
    // Each colour channel is compared on its own, and alpha is ignored.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}
