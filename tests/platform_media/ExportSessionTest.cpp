// The export session on generated clips: what reaches the exported file (container, codecs, sizes,
// duration, the first picture of the range, the header's place) and what bad input leaves behind.

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

#include "MediaFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <unistd.h>

using namespace platform::media;

namespace {

constexpr int waitMs = 60000;

// What a test needs to know of an exported file.
struct Probe {
    bool readable = false;
    QString container;
    AVCodecID video = AV_CODEC_ID_NONE;
    AVCodecID audio = AV_CODEC_ID_NONE;
    QSize size;
    double seconds = NAN;
    int firstFrameNumber = -1;
};

Probe probe(const QString& path)
{
    Probe p;
    InputFormatPtr input = openInput(QUrl::fromLocalFile(path));
    if (!input)
        return p;
    p.readable = true;
    p.container = QString::fromUtf8(input->iformat->name);
    p.seconds = mediaDuration(input.get()).seconds();
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            p.video = par->codec_id;
            p.size = QSize(par->width, par->height);
            videoIndex = int(i);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            p.audio = par->codec_id;
        }
    }
    if (videoIndex < 0)
        return p;
    // The first picture, to tell which source frame the export starts with.
    const AVCodecParameters* par = input->streams[videoIndex]->codecpar;
    CodecContextPtr decoder(avcodec_alloc_context3(avcodec_find_decoder(par->codec_id)));
    avcodec_parameters_to_context(decoder.get(), par);
    if (avcodec_open2(decoder.get(), avcodec_find_decoder(par->codec_id), nullptr) < 0)
        return p;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FrameConverter converter;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            p.firstFrameNumber = fixtures::frameNumberOf(converter.toRgba(frame.get()));
            return p;
        }
    }
    // A file of a frame or two: the decoder gives its picture only when drained.
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
        p.firstFrameNumber = fixtures::frameNumberOf(converter.toRgba(frame.get()));
    return p;
}

// The order of the top-level boxes of an MPEG-4 file.
QStringList topLevelBoxes(const QString& path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    qint64 at = 0;
    while (at + 8 <= file.size()) {
        file.seek(at);
        const QByteArray header = file.read(16);
        quint64 size = (quint8(header[0]) << 24) | (quint8(header[1]) << 16) | (quint8(header[2]) << 8) | quint8(header[3]);
        boxes << QString::fromLatin1(header.mid(4, 4));
        if (size == 1) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | quint8(header[i]);
        }
        if (size < 8)
            break;
        at += qint64(size);
    }
    return boxes;
}

// A file's pictures with their times in seconds of the file, and its sound.
struct Timeline {
    struct Picture {
        double seconds;
        int number;     // the numbered colour's frame number
        int centreLuma; // the picture's centre, 0 to 255
    };
    std::vector<Picture> pictures;
    double soundStart = NAN;   // the first sound's time
    double soundOnset = NAN;   // where the sound first reaches half its peak
};

Timeline timelineOf(const QString& path)
{
    Timeline t;
    InputFormatPtr input = openInput(QUrl::fromLocalFile(path));
    if (!input)
        return t;
    const int video = bestStream(input.get(), AVMEDIA_TYPE_VIDEO);
    const int audio = bestStream(input.get(), AVMEDIA_TYPE_AUDIO);
    QString error;
    CodecContextPtr videoDecoder = video >= 0 ? openDecoder(input->streams[video], 1, &error) : nullptr;
    CodecContextPtr audioDecoder = audio >= 0 ? openDecoder(input->streams[audio], 1, &error) : nullptr;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FrameConverter converter;
    std::vector<std::pair<double, float>> samples;   // time, |level| of the first channel
    auto receive = [&](AVCodecContext* decoder, int index) {
        while (avcodec_receive_frame(decoder, frame.get()) == 0) {
            const double at = double(frame->best_effort_timestamp) * av_q2d(input->streams[index]->time_base);
            if (index == video) {
                const int luma = frame->data[0][(frame->height / 2) * frame->linesize[0] + frame->width / 2];
                t.pictures.push_back({at, fixtures::frameNumberOf(converter.toRgba(frame.get())), luma});
            } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
                if (std::isnan(t.soundStart))
                    t.soundStart = at;
                const auto* level = reinterpret_cast<const float*>(frame->extended_data[0]);
                for (int i = 0; i < frame->nb_samples; ++i)
                    samples.emplace_back(at + double(i) / frame->sample_rate, std::abs(level[i]));
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        for (auto [decoder, index] : {std::pair{videoDecoder.get(), video}, std::pair{audioDecoder.get(), audio}})
            if (decoder && packet->stream_index == index) {
                avcodec_send_packet(decoder, packet.get());
                receive(decoder, index);
            }
        av_packet_unref(packet.get());
    }
    for (auto [decoder, index] : {std::pair{videoDecoder.get(), video}, std::pair{audioDecoder.get(), audio}})
        if (decoder) {
            avcodec_send_packet(decoder, nullptr);
            receive(decoder, index);
        }
    std::sort(t.pictures.begin(), t.pictures.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    float peak = 0;
    for (const auto& [at, level] : samples)
        peak = std::max(peak, level);
    for (const auto& [at, level] : samples)
        if (peak > 0 && level >= peak / 2) {
            t.soundOnset = at;
            break;
        }
    return t;
}

// Runs the ffmpeg program with the arguments, writing the last one; the reason when it fails.
QString ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

class ExportSessionTest : public ::testing::Test {
protected:
    QString makeClip(const QString& name, const fixtures::ClipOptions& options)
    {
        return fixtures::clipIn(m_dir, name, options);
    }
    // 3 s at 30 fps with sound, each frame painted with its number.
    QString numberedClip()
    {
        fixtures::ClipOptions options;
        options.frameCount = 90;
        options.audio = true;
        options.gopFrames = 30;
        options.paint = [](int i, QImage& image) { image.fill(fixtures::numberedColour(i)); };
        return makeClip(QStringLiteral("numbered.mp4"), options);
    }
    // The composition the trim export builds: both first tracks, the range at time zero.
    static Composition trimComposition(const Asset& asset, const MediaTimeRange& range)
    {
        Composition composition;
        CompositionTrack& video = composition.addMutableTrack(TrackKind::Video);
        CompositionTrack& audio = composition.addMutableTrack(TrackKind::Audio);
        for (auto [track, kind] : {std::pair{&video, TrackKind::Video}, std::pair{&audio, TrackKind::Audio}}) {
            const auto sourceTracks = asset.tracksWithKind(kind);
            if (!sourceTracks.empty())
                track->insertTimeRange(range, asset, sourceTracks.front(), MediaTime::zero());
        }
        return composition;
    }
    static MediaTimeRange seconds(double start, double length)
    {
        return {MediaTime::makeWithSeconds(start, 600), MediaTime::makeWithSeconds(length, 600)};
    }
    // Runs the export to its end; returns the final status.
    static ExportSession::Status exportTo(ExportSession& session, const QString& path, QThread** completionThread = nullptr)
    {
        session.setOutputUrl(QUrl::fromLocalFile(path));
        session.setOutputFileType(ExportSession::FileType::Mpeg4);
        session.setShouldOptimizeForNetworkUse(true);
        std::atomic<bool> done{false};
        std::atomic<QThread*> thread{nullptr};
        session.exportAsynchronously([&] {
            thread = QThread::currentThread();
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, waitMs));
        if (completionThread)
            *completionThread = thread;
        return session.status();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(OutputFrameSize, FitsWithin1280x720KeepingTheAspectNeverEnlargingWithEvenSides)
{
    struct Case {
        QSize source, expected;
    };
    for (const Case& c : {Case{{1920, 1080}, {1280, 720}}, Case{{640, 480}, {640, 480}},
                          Case{{1080, 1920}, {404, 720}}, Case{{1280, 720}, {1280, 720}},
                          Case{{3840, 1600}, {1280, 532}}, Case{{321, 241}, {320, 240}},
                          Case{{1440, 1080}, {960, 720}}, Case{{0, 0}, {}}}) {
        EXPECT_EQ(outputFrameSize(c.source), c.expected) << c.source.width() << "x" << c.source.height();
    }
}

TEST_F(ExportSessionTest, ExportsTheRangeAsH264AndAacInAnMpeg4FileWithTheHeaderFirst)
{
    const QString source = numberedClip();
    const Asset asset(QUrl::fromLocalFile(source));
    ExportSession session(trimComposition(asset, seconds(1.0, 1.5)), presetName1280x720);
    EXPECT_EQ(session.status(), ExportSession::Status::Unknown);
    EXPECT_EQ(session.progress(), 0.0f);
    const QString output = m_dir.filePath(QStringLiteral("out.mp4"));
    QThread* completionThread = nullptr;
    ASSERT_EQ(exportTo(session, output, &completionThread), ExportSession::Status::Completed)
        << session.errorText().toStdString();
    EXPECT_NE(completionThread, QThread::currentThread()) << "the completion runs on the session's thread";
    EXPECT_EQ(session.progress(), 1.0f);
    EXPECT_TRUE(session.errorText().isEmpty());

    const Probe p = probe(output);
    ASSERT_TRUE(p.readable);
    EXPECT_TRUE(p.container.contains(QStringLiteral("mp4")));
    EXPECT_EQ(p.video, AV_CODEC_ID_H264);
    EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.size, QSize(320, 240));
    EXPECT_NEAR(p.seconds, 1.5, 1.0 / 30);
    EXPECT_EQ(p.firstFrameNumber, 30) << "the range begins at 1 s";
    const QStringList boxes = topLevelBoxes(output);
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(' ').toStdString();
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(ExportSessionTest, ScalesThePictureToThePresetsSize)
{
    struct Case {
        QSize source, expected;
    };
    for (const Case& c : {Case{{1920, 1080}, {1280, 720}}, Case{{640, 480}, {640, 480}}, Case{{1080, 1920}, {404, 720}}}) {
        fixtures::ClipOptions options;
        options.width = c.source.width();
        options.height = c.source.height();
        options.frameCount = 4;
        const QString name = QStringLiteral("%1x%2").arg(options.width).arg(options.height);
        const Asset asset(QUrl::fromLocalFile(makeClip(name + ".mp4", options)));
        ExportSession session(trimComposition(asset, seconds(0, 4.0 / 30)), presetName1280x720);
        const QString output = m_dir.filePath(name + "-out.mp4");
        ASSERT_EQ(exportTo(session, output), ExportSession::Status::Completed) << session.errorText().toStdString();
        const Probe p = probe(output);
        EXPECT_EQ(p.size, c.expected) << name.toStdString();
        EXPECT_EQ(p.audio, AV_CODEC_ID_NONE) << "a source without sound gives a file without sound";
    }
}

TEST_F(ExportSessionTest, BadInputFailsOrExportsWhatTheRangeHoldsAndLeavesNoHalfFile)
{
    const QString source = numberedClip();
    const Asset asset(QUrl::fromLocalFile(source));
    struct Case {
        const char* what;
        MediaTimeRange range;
        ExportSession::Status expected;
        double seconds; // of the exported file, when completed
    };
    const Case cases[] = {
        {"past the end", seconds(10, 2), ExportSession::Status::Failed, 0},
        {"partly past the end", seconds(2, 5), ExportSession::Status::Completed, 1.0},
        {"negative start", seconds(-1, 2), ExportSession::Status::Failed, 0},
        {"negative length", seconds(1, -2), ExportSession::Status::Failed, 0},
        {"start not a number", {MediaTime::makeWithSeconds(NAN, 600), MediaTime::make(1, 1)}, ExportSession::Status::Failed, 0},
        {"length not a number", {MediaTime::make(1, 1), MediaTime::makeWithSeconds(NAN, 600)}, ExportSession::Status::Failed, 0},
    };
    for (const Case& c : cases) {
        ExportSession session(trimComposition(asset, c.range), presetName1280x720);
        const QString output = m_dir.filePath(QStringLiteral("bad.mp4"));
        QFile::remove(output);
        EXPECT_EQ(exportTo(session, output), c.expected) << c.what;
        if (c.expected == ExportSession::Status::Completed) {
            EXPECT_NEAR(probe(output).seconds, c.seconds, 1.0 / 30) << c.what;
        } else {
            EXPECT_FALSE(session.errorText().isEmpty()) << c.what;
            EXPECT_FALSE(QFile::exists(output)) << c.what;
        }
    }

    // The source vanishes before the export: failed, and the file already at the output stays.
    const QString doomed = m_dir.filePath(QStringLiteral("doomed.mp4"));
    ASSERT_TRUE(QFile::copy(source, doomed));
    ExportSession orphan(trimComposition(Asset(QUrl::fromLocalFile(doomed)), seconds(0, 1)), presetName1280x720);
    ASSERT_TRUE(QFile::remove(doomed));
    const QString kept = m_dir.filePath(QStringLiteral("kept.mp4"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier work");
    }
    EXPECT_EQ(exportTo(orphan, kept), ExportSession::Status::Failed);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier work"));

    // Into a folder that does not exist, or with a preset there is none of.
    ExportSession nowhere(trimComposition(asset, seconds(0, 1)), presetName1280x720);
    EXPECT_EQ(exportTo(nowhere, m_dir.filePath("missing/out.mp4")), ExportSession::Status::Failed);
    ExportSession unknownPreset(trimComposition(asset, seconds(0, 1)), QStringLiteral("640x360"));
    EXPECT_EQ(exportTo(unknownPreset, m_dir.filePath("preset.mp4")), ExportSession::Status::Failed);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("preset.mp4")));

    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file left behind";
}

// A range shorter than a frame keeps the picture that shows at its start, as well as its sound.
TEST_F(ExportSessionTest, ARangeShorterThanAFrameKeepsThePictureShowingAtItsStart)
{
    const Asset asset(QUrl::fromLocalFile(numberedClip()));
    struct Case {
        double start, length;
        int frame; // the picture's number, -1 where colours cannot tell it (past 63)
    };
    const Case cases[] = {
        {0, 0.01, 0},       // at the first frame
        {1.0, 0.002, 30},   // where a frame begins
        {1.02, 0.005, 30},  // inside a frame, past its middle
        {2.99, 0.005, -1},  // in the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " length " << c.length);
        ExportSession session(trimComposition(asset, seconds(c.start, c.length)), presetName1280x720);
        const QString output = m_dir.filePath(QStringLiteral("short.mp4"));
        QFile::remove(output);
        ASSERT_EQ(exportTo(session, output), ExportSession::Status::Completed) << session.errorText().toStdString();
        const Probe p = probe(output);
        EXPECT_EQ(p.video, AV_CODEC_ID_H264);
        EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
        if (c.frame >= 0) {
            EXPECT_EQ(p.firstFrameNumber, c.frame);
        }
    }
}

TEST_F(ExportSessionTest, RefusesToWriteOverTheSourceItReads)
{
    const QString source = numberedClip();
    const qint64 sizeBefore = QFileInfo(source).size();
    const Asset asset(QUrl::fromLocalFile(source));
    // Also when the path is spelled differently, or is a hard link to the source.
    const QString hardLink = m_dir.path() + QStringLiteral("/linked.mp4");
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(hardLink).constData()), 0);
    for (const QString& output : {source, m_dir.path() + QStringLiteral("/./numbered.mp4"), hardLink}) {
        ExportSession session(trimComposition(asset, seconds(0, 1)), presetName1280x720);
        EXPECT_EQ(exportTo(session, output), ExportSession::Status::Failed);
        EXPECT_TRUE(session.errorText().contains(QStringLiteral("source"))) << session.errorText().toStdString();
    }
    EXPECT_EQ(QFileInfo(source).size(), sizeBefore);
    EXPECT_EQ(Asset(QUrl::fromLocalFile(source)).duration(), asset.duration());
}

TEST_F(ExportSessionTest, ExportsWhicheverOfPictureAndSoundTheCompositionHolds)
{
    const Asset asset(QUrl::fromLocalFile(numberedClip()));
    Composition soundOnly;
    soundOnly.addMutableTrack(TrackKind::Video); // left empty: skipped
    ASSERT_TRUE(soundOnly.addMutableTrack(TrackKind::Audio)
                    .insertTimeRange(seconds(0.5, 1), asset, asset.tracksWithKind(TrackKind::Audio).front(), MediaTime::zero()));
    ExportSession session(soundOnly, presetName1280x720);
    const QString output = m_dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_EQ(exportTo(session, output), ExportSession::Status::Completed) << session.errorText().toStdString();
    const Probe p = probe(output);
    EXPECT_EQ(p.video, AV_CODEC_ID_NONE);
    EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
    EXPECT_NEAR(p.seconds, 1.0, 0.03);

    ExportSession nothing(Composition(), presetName1280x720);
    EXPECT_EQ(exportTo(nothing, m_dir.filePath(QStringLiteral("nothing.mp4"))), ExportSession::Status::Failed);
}

TEST_F(ExportSessionTest, CancelledEndsCancelledAndASessionMayBeReleasedByItsCompletion)
{
    fixtures::ClipOptions options;
    options.width = 640;
    options.height = 480;
    options.frameCount = 300;
    const Asset asset(QUrl::fromLocalFile(makeClip(QStringLiteral("long.mp4"), options)));
    const QString output = m_dir.filePath(QStringLiteral("cancelled.mp4"));
    {
        ExportSession session(trimComposition(asset, seconds(0, 10)), presetName1280x720);
        session.setOutputUrl(QUrl::fromLocalFile(output));
        std::atomic<bool> done{false};
        session.exportAsynchronously([&] { done = true; });
        session.cancelExport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, waitMs));
        EXPECT_EQ(session.status(), ExportSession::Status::Cancelled);
        EXPECT_FALSE(QFile::exists(output));
    }

    // The usual way to keep a session alive until it ends: its completion holds it.
    std::atomic<bool> done{false};
    {
        auto session = std::make_shared<ExportSession>(trimComposition(asset, seconds(0, 0.2)), presetName1280x720);
        session->setOutputUrl(QUrl::fromLocalFile(output));
        session->exportAsynchronously([session, &done]() mutable {
            EXPECT_EQ(session->status(), ExportSession::Status::Completed) << "final before the completion runs";
            session.reset();
            done = true;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, waitMs));
    EXPECT_TRUE(QFile::exists(output));
}

// The timeline counts from the first picture or sound, however the file's timestamps start: an
// edit list that opens with an empty edit (as cameras write), a stream that starts later (a cut
// broadcast, in a transport stream and in Matroska), a sound that starts a little before or after
// the picture. Range 0-2 s is the first two seconds of picture and sound, in step.
TEST_F(ExportSessionTest, TheTimelineStartsAtTheFirstPictureOrSoundWhateverTheFileStartsAt)
{
    const QString source = numberedClip();   // 3 s, 30 fps, sound
    struct Case {
        const char* what;
        QStringList arguments;   // to the ffmpeg program, before the output
        QString file;
        double pictureAt;        // where the first picture lies on the timeline
        double soundAt;          // and the first sound
    };
    const Case cases[] = {
        {"an edit list that starts with 10 s of nothing", {"-itsoffset", "10", "-i", source, "-c", "copy"},
         QStringLiteral("edit-list.mp4"), 0.0, 0.0},
        {"a transport stream starting at 10 s", {"-i", source, "-c", "copy", "-output_ts_offset", "10"},
         QStringLiteral("offset.ts"), 0.0, 0.0},
        {"Matroska starting at 10 s", {"-i", source, "-c", "copy", "-output_ts_offset", "10"},
         QStringLiteral("offset.mkv"), 0.0, 0.0},
        {"sound 0.2 s before the picture",
         {"-itsoffset", "10", "-i", source, "-itsoffset", "9.8", "-i", source, "-map", "0:v", "-map", "1:a", "-c", "copy"},
         QStringLiteral("sound-early.mp4"), 0.2, 0.0},
        {"sound 0.2 s after the picture",
         {"-itsoffset", "10", "-i", source, "-itsoffset", "10.2", "-i", source, "-map", "0:v", "-map", "1:a", "-c", "copy"},
         QStringLiteral("sound-late.mp4"), 0.0, 0.2},
    };
    // AAC's first frame (its priming) may come before the picture in a copied stream.
    constexpr double primingSeconds = 1024.0 / 44100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_dir.filePath(c.file);
        ASSERT_EQ(ffmpeg(c.arguments + QStringList{path}), QString());
        const Asset asset(QUrl::fromLocalFile(path));
        ASSERT_TRUE(asset.isReadable());
        EXPECT_NEAR(asset.duration().seconds(), 3.0 + c.pictureAt + c.soundAt, 0.06) << "not 13 s";

        ExportSession session(trimComposition(asset, seconds(0, 2)), presetName1280x720);
        const QString output = m_dir.filePath(c.file + QStringLiteral("-0-2.mp4"));
        ASSERT_EQ(exportTo(session, output), ExportSession::Status::Completed) << session.errorText().toStdString();
        const Timeline out = timelineOf(output);
        ASSERT_FALSE(out.pictures.empty());
        EXPECT_EQ(out.pictures.front().number, 0) << "the first picture of the video";
        EXPECT_NEAR(out.pictures.front().seconds, c.pictureAt, primingSeconds + 1e-3);
        EXPECT_NEAR(out.soundStart, 0.0, 1e-3);
        // The picture keeps its distance to the sound: the soundtrack's first tone after its start.
        EXPECT_NEAR(out.soundOnset, c.soundAt, primingSeconds + 0.01);
        EXPECT_NEAR(double(out.pictures.size()), (2.0 - c.pictureAt) * 30, 1.5);
    }

    // Picture (0-3 s) and sound (5-8 s) apart: a range between them holds neither, and is refused
    // as such.
    const QString apart = m_dir.filePath(QStringLiteral("apart.mp4"));
    ASSERT_EQ(ffmpeg({"-i", source, "-itsoffset", "5", "-i", source, "-map", "0:v", "-map", "1:a", "-c", "copy", apart}),
              QString());
    ExportSession between(trimComposition(Asset(QUrl::fromLocalFile(apart)), seconds(3.5, 1)), presetName1280x720);
    EXPECT_EQ(exportTo(between, m_dir.filePath(QStringLiteral("between.mp4"))), ExportSession::Status::Failed);
    EXPECT_TRUE(between.failedForEmptyRange()) << between.errorText().toStdString();
}

// An AVI with MPEG-4 Part 2 video in B-frames, as DivX and Xvid wrote them, whose packets carry
// decode times only: every picture keeps the time it was made for against the sound. A white
// picture at 1 s and a tone from 1 s on tell it (the tone a little later in the file: AC-3's
// encoder delay, which AVI cannot state).
TEST_F(ExportSessionTest, PicturesOfAnAviWithBFramesKeepTheirTimeAgainstTheSound)
{
    const QString source = m_dir.filePath(QStringLiteral("b-frames.avi"));
    ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "color=black:size=320x240:rate=24,drawbox=color=white:t=fill:enable='eq(n,24)'",
                      "-f", "lavfi", "-i", "aevalsrc='if(gte(t,1),0.5*sin(2*PI*1000*t),0)':sample_rate=48000",
                      "-t", "3", "-c:v", "mpeg4", "-bf", "2", "-q:v", "3", "-c:a", "ac3", source}),
              QString());
    const Asset asset(QUrl::fromLocalFile(source));
    const double toneAt = timelineOf(source).soundOnset;
    ASSERT_NEAR(toneAt, 1.0, 0.01);
    for (double start : {0.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "range from " << start << " s");
        ExportSession session(trimComposition(asset, seconds(start, 2)), presetName1280x720);
        const QString output = m_dir.filePath(QStringLiteral("avi-%1.mp4").arg(start));
        ASSERT_EQ(exportTo(session, output), ExportSession::Status::Completed) << session.errorText().toStdString();
        const Timeline out = timelineOf(output);
        ASSERT_EQ(out.pictures.size(), 48u);
        EXPECT_NEAR(out.pictures.front().seconds, 0.0, 1e-3);
        const auto white = std::find_if(out.pictures.begin(), out.pictures.end(),
                                        [](const Timeline::Picture& p) { return p.centreLuma > 128; });
        ASSERT_NE(white, out.pictures.end());
        EXPECT_NEAR(white->seconds, 1.0 - start, 1e-3) << "the white picture where the tone begins";
        EXPECT_NEAR(out.soundOnset, toneAt - start, 1e-3);
    }
}

// A download that stopped half-way, its index at the front: a range the data holds exports whole;
// one that reaches past it fails, telling how far the data reaches, and leaves nothing.
TEST_F(ExportSessionTest, AFileCutShortExportsARangeItHoldsAndTellsHowFarItReaches)
{
    const QString whole = m_dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                      "-t", "4", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30",
                      "-c:a", "aac", "-movflags", "+faststart", whole}),
              QString());
    const QString cut = m_dir.filePath(QStringLiteral("half-downloaded.mp4"));
    {
        QFile in(whole);
        QFile out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
    }
    const Asset asset(QUrl::fromLocalFile(cut));
    EXPECT_NEAR(asset.duration().seconds(), 4.0, 0.05) << "as its index says";

    ExportSession held(trimComposition(asset, seconds(0, 2)), presetName1280x720);
    const QString output = m_dir.filePath(QStringLiteral("held.mp4"));
    ASSERT_EQ(exportTo(held, output), ExportSession::Status::Completed) << held.errorText().toStdString();
    EXPECT_TRUE(held.failure().isEmpty());
    const Timeline out = timelineOf(output);
    EXPECT_EQ(out.pictures.size(), 60u);
    EXPECT_NEAR(probe(output).seconds, 2.0, 0.05);

    for (double start : {1.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "range from " << start << " s");
        ExportSession past(trimComposition(asset, seconds(start, 1.5)), presetName1280x720);
        const QString failed = m_dir.filePath(QStringLiteral("past.mp4"));
        EXPECT_EQ(exportTo(past, failed), ExportSession::Status::Failed);
        EXPECT_EQ(past.failure().side, ExportFailure::Side::Source);
        EXPECT_NEAR(past.failure().dataEndSeconds, 2.0, 0.1) << past.errorText().toStdString();
        EXPECT_FALSE(QFile::exists(failed));
    }
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}
