// GPU re-encode through the filter stages against the `ffmpeg` program, in one run.
//
// 1. A 20 s 1920x1080 30 fps H.264 + AAC clip is re-encoded to a 1280x720 QuickTime movie (libx264
//    defaults, audio copied) through each stage by FileMovieSource -> stage -> MovieWriter, and by
//    ffmpeg with the nearest CPU filter, the same scale, the same x264 settings and the audio
//    copied: box blur vs boxblur=4:1, sketch vs edgedetect, gamma vs lutrgb, colour invert vs
//    negate, sepia and RGB gains vs colorchannelmixer, grayscale vs hue=s=0. Prints both wall
//    times and the ratio (ours / ffmpeg).
// 2. The time of one 1080p frame through each stage on the processing queue: full size (the
//    preview's cost), stretched to 1280x720 as RGBA, and stretched as the encoder's 4:2:0 planes
//    (what the stage makes for a writer alone); then the encoder thread's own conversion of a
//    1280x720 RGBA picture, which the planes spare it; then the CPU time of a decoded picture
//    taken to the encoder's planes with the conversions apart and fused (a stage that cannot take
//    decoded pictures converts them whole itself: its two figures show the planes alone).
//
// Needs an X display with GLX (xvfb-run). Options: --seconds N (clip length, default 20),
// --only NAME (one stage), --skip-encode (only the per-frame times of step 2).
// --reencode NAME SOURCE OUTPUT does nothing but one re-encode of SOURCE through that stage, for
// timing the whole process from outside, in turn with the ffmpeg program's (the printed command).

#include "Peer.h"
#include "Reencode.h"

#include "platform/gpu/BoxBlurFilter.h"
#include "platform/gpu/ColorInvertFilter.h"
#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/GammaFilter.h"
#include "platform/gpu/GrayscaleFilter.h"
#include "platform/gpu/MonochromeFilter.h"
#include "platform/gpu/OpenGLDefaults.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/gpu/RGBFilter.h"
#include "platform/gpu/SepiaFilter.h"
#include "platform/gpu/SketchFilter.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/RgbaToYuv.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <functional>
#include <memory>

using namespace platform::gpu;

namespace {

struct Stage {
    QString name;
    std::function<std::unique_ptr<FilterStage>(ProcessingQueue&)> make;
    QString peerFilter;   // ffmpeg's nearest CPU filter
};

std::vector<Stage> stages()
{
    return {
        {"boxblur", [](ProcessingQueue& q) { return std::make_unique<BoxBlurFilter>(q); }, "boxblur=4:1"},
        {"sketch", [](ProcessingQueue& q) { return std::make_unique<SketchFilter>(q); }, "edgedetect"},
        {"gamma", [](ProcessingQueue& q) { auto s = std::make_unique<GammaFilter>(q); s->setGamma(1.5f); return s; },
         "lutrgb=r=gammaval(0.666667):g=gammaval(0.666667):b=gammaval(0.666667)"},
        {"invert", [](ProcessingQueue& q) { return std::make_unique<ColorInvertFilter>(q); }, "negate"},
        {"sepia", [](ProcessingQueue& q) { return std::make_unique<SepiaFilter>(q); },
         "colorchannelmixer=.3588:.7044:.1368:0:.2990:.5870:.1140:0:.2392:.4696:.0912"},
        {"grayscale", [](ProcessingQueue& q) { return std::make_unique<GrayscaleFilter>(q); }, "hue=s=0"},
        {"rgb", [](ProcessingQueue& q) {
             auto s = std::make_unique<RGBFilter>(q); s->setRed(0.8); s->setGreen(0.3); s->setBlue(0.5); return s; },
         "colorchannelmixer=rr=0.8:gg=0.3:bb=0.5"},
        {"monochrome", [](ProcessingQueue& q) {
             auto s = std::make_unique<MonochromeFilter>(q); s->setColor(0.3f, 0.5f, 0.8f); return s; },
         QString()},
    };
}

// Ours: the file source through the stage into the writer, synchronized, audio passed through.
double reencode(ProcessingQueue& queue, FilterStage& stage, const QString& source, const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    reencodeThroughStage(queue, stage, source, output);
    return double(timer.nsecsElapsed()) * 1e-9;
}

// A target that takes its frames stretched to the export's size, as the movie writer does.
class StretchedSink final : public ImageConsumer {
public:
    ~StretchedSink() override { detachFromAllOutputs(); }
    void newFrame(const GpuFramePtr&) override {}
    QSize stretchedFrameSize(QSize) const override { return {1280, 720}; }
    void endProcessing() override {}
};

// The same, taking the frames as an encoder's planes, as a writer alone does.
class PlanesSink final : public ImageConsumer {
public:
    ~PlanesSink() override { detachFromAllOutputs(); }
    void newFrame(const GpuFramePtr&) override {}
    QSize stretchedFrameSize(QSize) const override { return {1280, 720}; }
    bool takesYuv420(QSize size, platform::media::YuvMatrix* matrix) const override
    {
        *matrix = platform::media::YuvMatrix::Bt709;
        return size == QSize(1280, 720);
    }
    void endProcessing() override {}
};

enum class Drawn { FullSize, Stretched, AsPlanes };

// One 1080p frame through the stage on the processing queue, GL work finished, averaged; drawn
// full size, or for a target that takes it stretched to 1280x720 (as RGBA or as planes).
double frameMilliseconds(ProcessingQueue& queue, FilterStage& stage, const QImage& picture, Drawn drawn)
{
    StretchedSink sink;
    PlanesSink planes;
    if (drawn == Drawn::Stretched)
        stage.addTarget(&sink);
    if (drawn == Drawn::AsPlanes)
        stage.addTarget(&planes);
    double ms = 0;
    queue.runSync([&] {
        GpuFramePtr frame = uploadFrame(queue, picture, platform::media::MediaTime::zero());
        QOpenGLExtraFunctions* f = queue.gl();
        stage.newFrame(frame);   // shaders built, textures pooled
        f->glFinish();
        const int rounds = 10;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i) {
            stage.newFrame(frame);
            f->glFinish();
        }
        ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
    });
    stage.removeAllTargets();
    return ms;
}

// A writable 4:2:0 frame of that size; null when out of memory.
platform::media::FramePtr yuv420Frame(int width, int height)
{
    platform::media::FramePtr frame = platform::media::makeFrame();
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

// A decoded 1080p picture (4:2:0, BT.709) of a moving pattern.
platform::media::FramePtr decodedPicture()
{
    platform::media::FramePtr frame = yuv420Frame(1920, 1080);
    if (!frame)
        return nullptr;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? 540 : 1080); ++y)
            for (int x = 0; x < (plane ? 960 : 1920); ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t((x * (plane + 1) + y * 3) & 255);
    return frame;
}

// CPU time (every thread's) of one decoded 1080p picture taken to the encoder's 1280x720 planes
// through the stage: converted whole to RGBA, the stage stretched, then the encoder's conversion;
// or, where the stage takes the decoded picture, as it does for a writer alone. Milliseconds a frame.
double pictureToPlanesCpuMs(ProcessingQueue& queue, FilterStage& stage, const AVFrame* decoded, bool fused)
{
    StretchedSink sink;
    PlanesSink planes;
    if (fused)
        stage.addTarget(&planes);
    else
        stage.addTarget(&sink);
    platform::media::FrameConverter converter;
    const platform::media::FramePtr yuv = yuv420Frame(1280, 720);
    if (!yuv)
        return 0;
    const QImage stretched(1280, 720, QImage::Format_RGBA8888);
    double ms = 0;
    queue.runSync([&] {
        auto once = [&] {
            if (fused) {
                auto frame = std::make_shared<GpuFrame>();
                frame->size = QSize(decoded->width, decoded->height);
                frame->decoded.reset(av_frame_clone(decoded));
                stage.newFrame(frame);
                return;
            }
            stage.newFrame(uploadFrame(queue, converter.toRgba(decoded), platform::media::MediaTime::zero()));
        };
        once();
        const int rounds = 20;
        const double start = cpuSeconds(RUSAGE_SELF);
        for (int i = 0; i < rounds; ++i) {
            once();
            if (!fused)   // the encoder thread's conversion of a 1280x720 result
                platform::media::convertRgbaToYuv420(stretched.constBits(), int(stretched.bytesPerLine()), 1280, 720,
                                                     platform::media::YuvMatrix::Bt709, yuv.get());
        }
        ms = (cpuSeconds(RUSAGE_SELF) - start) * 1000.0 / rounds;
    });
    stage.removeAllTargets();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    configureOpenGLDefaults();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.contains("--seconds") ? args.at(args.indexOf("--seconds") + 1).toInt() : 20;
    const QString only = args.contains("--only") ? args.at(args.indexOf("--only") + 1) : QString();
    const bool encode = !args.contains("--skip-encode");
    QTextStream out(stdout);
    ProcessingQueue queue;
    if (!queue.hasContext())
        return 1;
    if (const qsizetype at = args.indexOf("--reencode"); at >= 0 && at + 3 < args.size()) {
        for (const Stage& s : stages()) {
            if (s.name != args.at(at + 1))
                continue;
            out << "ffmpeg -i " << args.at(at + 2) << " -vf " << s.peerFilter << ",scale=1280:720 -c:v libx264 -c:a copy -f mov OUTPUT\n";
            auto stage = s.make(queue);
            reencodeThroughStage(queue, *stage, args.at(at + 2), args.at(at + 3));
            return 0;
        }
        return 1;
    }

    out << "1080p frame through each stage (ms, GL finished): for the preview, stretched to 1280x720 for an export, "
           "and stretched as the encoder's planes\n";
    QImage picture(1920, 1080, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x & 255, y & 255, (x ^ y) & 255, 255));
    for (const Stage& s : stages()) {
        if (!only.isEmpty() && s.name != only)
            continue;
        auto stage = s.make(queue);
        out << QStringLiteral("  %1 %2 %3 %4\n").arg(s.name, -12)
                   .arg(frameMilliseconds(queue, *stage, picture, Drawn::FullSize), 7, 'f', 2)
                   .arg(frameMilliseconds(queue, *stage, picture, Drawn::Stretched), 7, 'f', 2)
                   .arg(frameMilliseconds(queue, *stage, picture, Drawn::AsPlanes), 7, 'f', 2) << Qt::flush;
    }
    {
        const QImage rgba = picture.scaled(1280, 720);
        const platform::media::FramePtr yuv = yuv420Frame(1280, 720);
        if (!yuv)
            return 1;
        const int rounds = 20;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            platform::media::convertRgbaToYuv420(rgba.constBits(), int(rgba.bytesPerLine()), 1280, 720,
                                                 platform::media::YuvMatrix::Bt709, yuv.get());
        out << QStringLiteral("1280x720 RGBA to 4:2:0 on the encoder's thread (ms): %1\n")
                   .arg(double(timer.nsecsElapsed()) / 1e6 / rounds, 0, 'f', 2) << Qt::flush;
    }
    if (const platform::media::FramePtr decoded = decodedPicture()) {
        out << "decoded 1080p picture to the encoder's 1280x720 planes through each stage, CPU ms (every thread): "
               "converted, stretched, converted again | fused\n";
        for (const Stage& s : stages()) {
            if (!only.isEmpty() && s.name != only)
                continue;
            auto stage = s.make(queue);
            out << QStringLiteral("  %1 %2 %3\n").arg(s.name, -12)
                       .arg(pictureToPlanesCpuMs(queue, *stage, decoded.get(), false), 7, 'f', 2)
                       .arg(pictureToPlanesCpuMs(queue, *stage, decoded.get(), true), 7, 'f', 2) << Qt::flush;
        }
    }
    if (!encode)
        return 0;

    QTemporaryDir dir;
    const QString source = dir.filePath("source-1080p.mp4");
    out << QStringLiteral("making a %1 s 1920x1080 30 fps H.264 + AAC clip...\n").arg(seconds) << Qt::flush;
    if (!makeSourceClip(source, seconds))
        return 1;

    out << "re-encode to 1280x720 (s): stage, ours, ffmpeg, ratio; then the cores each kept busy (CPU time / wall)\n"
        << Qt::flush;
    for (const Stage& s : stages()) {
        if (s.peerFilter.isEmpty() || (!only.isEmpty() && s.name != only))
            continue;
        double peer = 0;
        const double peerCpu = cpuSeconds(RUSAGE_CHILDREN);
        if (!runFfmpeg({"-i", source, "-vf", s.peerFilter + ",scale=1280:720", "-c:v", "libx264", "-c:a", "copy",
                        "-f", "mov", dir.filePath("peer-" + s.name + ".mov")}, &peer))
            return 1;
        const double peerCores = (cpuSeconds(RUSAGE_CHILDREN) - peerCpu) / peer;
        auto stage = s.make(queue);
        const double ourCpu = cpuSeconds(RUSAGE_SELF);
        const double ours = reencode(queue, *stage, source, dir.filePath("ours-" + s.name + ".mov"));
        const double ourCores = (cpuSeconds(RUSAGE_SELF) - ourCpu) / ours;
        out << QStringLiteral("  %1 %2 %3 %4   cores %5 %6\n").arg(s.name, -12).arg(ours, 7, 'f', 2).arg(peer, 7, 'f', 2)
                   .arg(ours / peer, 6, 'f', 2).arg(ourCores, 4, 'f', 1).arg(peerCores, 4, 'f', 1) << Qt::flush;
    }
    return 0;
}
