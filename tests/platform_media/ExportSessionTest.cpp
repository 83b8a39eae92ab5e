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
