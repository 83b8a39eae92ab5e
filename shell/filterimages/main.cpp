// Makes the filter panel's images: one picture of our own, drawn here, run through each of the
// catalogue's entries 0 to 8 by the real filter stages on the GPU processing queue, each with a
// caption; the "_selected" form of each is marked by a coloured rim, a caption in that colour and a
// check mark. Run at build time (offscreen, but it needs an OpenGL 3.3 context).
//
//   velmora-filter-images <output folder> <name of entry 0> ... <name of entry 8>
//                         [<language> <translation .qm>]...
// writes <name>.png and <name>_selected.png for each, captioned with the name itself (the source
// text), and the same under <output folder>/<language>/ for each translation, captioned with the
// name's translation in the context "FIlterViewController"; exits non-zero when any is missing.

#include "engine/FilterCatalogue.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/ImageInput.h"
#include "platform/gpu/OpenGLDefaults.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTranslator>
#include <cstdio>
#include <functional>

namespace {

// Drawn at twice the button's icon size, so the images stay sharp on dense screens.
constexpr int pictureSide = 112;
constexpr int captionHeight = 32;
constexpr int captionMargin = 6;
constexpr int captionPixels = 20;
constexpr int smallestCaptionPixels = 12;
const QColor selectionColour(255, 149, 0);

// A landscape with the colours the filters tell apart: a blue-to-orange sky, a yellow sun, violet
// mountains, green hills, a red house, a tree and a blue pond.
QImage drawPicture()
{
    const double s = pictureSide;
    QImage image(pictureSide, pictureSide, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient sky(0, 0, 0, 0.62 * s);
    sky.setColorAt(0, QColor(54, 118, 214));
    sky.setColorAt(1, QColor(250, 188, 120));
    p.fillRect(image.rect(), sky);

    QRadialGradient sun(QPointF(0.72 * s, 0.28 * s), 0.13 * s);
    sun.setColorAt(0, QColor(255, 246, 170));
    sun.setColorAt(1, QColor(255, 206, 40));
    p.setBrush(sun);
    p.drawEllipse(QPointF(0.72 * s, 0.28 * s), 0.12 * s, 0.12 * s);

    p.setBrush(QColor(112, 96, 176));
    p.drawPolygon(QPolygonF({QPointF(0, 0.62 * s), QPointF(0.22 * s, 0.34 * s), QPointF(0.42 * s, 0.55 * s),
                             QPointF(0.62 * s, 0.40 * s), QPointF(s, 0.62 * s)}));
    p.setBrush(QColor(240, 240, 250));
    p.drawPolygon(QPolygonF({QPointF(0.16 * s, 0.42 * s), QPointF(0.22 * s, 0.34 * s), QPointF(0.28 * s, 0.42 * s)}));

    QPainterPath hills(QPointF(0, 0.64 * s));
    hills.cubicTo(QPointF(0.3 * s, 0.52 * s), QPointF(0.6 * s, 0.72 * s), QPointF(s, 0.58 * s));
    hills.lineTo(s, s);
    hills.lineTo(0, s);
    hills.closeSubpath();
    p.setBrush(QColor(64, 166, 82));
    p.drawPath(hills);

    p.setBrush(QColor(42, 120, 206));
    p.drawEllipse(QRectF(0.52 * s, 0.80 * s, 0.40 * s, 0.12 * s));

    p.setBrush(QColor(214, 48, 48));
    p.drawRect(QRectF(0.12 * s, 0.60 * s, 0.28 * s, 0.22 * s));
    p.setBrush(QColor(96, 52, 36));
    p.drawPolygon(QPolygonF({QPointF(0.09 * s, 0.61 * s), QPointF(0.26 * s, 0.47 * s), QPointF(0.43 * s, 0.61 * s)}));
    p.setBrush(QColor(236, 244, 255));
    p.drawRect(QRectF(0.16 * s, 0.65 * s, 0.08 * s, 0.07 * s));
    p.setBrush(QColor(250, 220, 80));
    p.drawRect(QRectF(0.29 * s, 0.69 * s, 0.07 * s, 0.13 * s));

    p.setBrush(QColor(120, 78, 44));
    p.drawRect(QRectF(0.84 * s, 0.60 * s, 0.04 * s, 0.16 * s));
    p.setBrush(QColor(28, 112, 56));
    p.drawEllipse(QPointF(0.86 * s, 0.56 * s), 0.09 * s, 0.09 * s);
    return image;
}

// The picture through one stage, read back at the same size; a null image when the GPU fails.
QImage throughStage(platform::gpu::ProcessingQueue& queue, platform::gpu::FilterStage& stage, const QImage& picture)
{
    platform::gpu::ImageInput input(queue);
    platform::gpu::FrameCapture capture(queue);
    input.addTarget(&stage);
    stage.addTarget(&capture);
    const bool delivered = input.processImage(picture);
    input.removeAllTargets();
    stage.removeAllTargets();
    return delivered ? capture.lastImage() : QImage();
}

// The button image: the filtered picture above its caption, with rounded corners.
QImage compose(const QImage& filtered, const QString& caption, bool selected)
{
    QImage image(pictureSide, pictureSide + captionHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(image.rect()), 12, 12);
    p.setClipPath(shape);
    p.drawImage(0, 0, filtered);
    const QRect strip(0, pictureSide, pictureSide, captionHeight);
    p.fillRect(strip, selected ? selectionColour : QColor(58, 58, 60));

    // A caption longer than the strip (the words of some languages are) gets a smaller type,
    // never cut off.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setBold(selected);
    for (int pixels = captionPixels; pixels >= smallestCaptionPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(caption) <= pictureSide - 2 * captionMargin)
            break;
    }
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(strip, Qt::AlignCenter, caption);

    if (selected) {
        p.setClipping(false);
        p.setPen(QPen(selectionColour, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(image.rect()).adjusted(3, 3, -3, -3), 10, 10);
        // A check mark in a disc, top right.
        const QPointF centre(pictureSide - 20, 20);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(selectionColour);
        p.drawEllipse(centre, 13, 13);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({centre + QPointF(-6, 0), centre + QPointF(-1, 5), centre + QPointF(7, -5)}));
    }
    return image;
}

// Writes the normal and selected images of the nine entries into folder, captions from caption.
bool writeImages(const QDir& folder, const QStringList& names, const std::vector<QImage>& filtered,
                 const std::function<QString(const QString&)>& caption)
{
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "velmora-filter-images: cannot make %s\n", qPrintable(folder.path()));
        return false;
    }
    for (size_t index = 0; index < filtered.size(); ++index) {
        const QString& name = names[qsizetype(index)];
        for (const bool selected : {false, true}) {
            const QString path = folder.filePath(name + (selected ? QStringLiteral("_selected") : QString()) + ".png");
            if (!compose(filtered[index], caption(name), selected).save(path, "PNG")) {
                std::fprintf(stderr, "velmora-filter-images: cannot write %s\n", qPrintable(path));
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 11 || (args.size() - 11) % 2 != 0) {
        std::fprintf(stderr, "usage: velmora-filter-images <output folder> <nine image names> [<language> <translation .qm>]...\n");
        return 2;
    }
    const QDir out(args[1]);
    const QStringList names = args.mid(2, 9);

    platform::gpu::ProcessingQueue queue(QStringLiteral("Filter images"));
    if (!queue.hasContext()) {
        std::fprintf(stderr, "velmora-filter-images: no OpenGL 3.3 context\n");
        return 1;
    }
    const QImage picture = drawPicture();
    const std::vector<FilterCatalogueEntry> catalogue = FilterCatalogue::getGPUFilterArray(queue);
    std::vector<QImage> filtered;
    for (int index = 0; index < 9; ++index) {
        const auto stage = FilterCatalogue::stageOf(catalogue[size_t(index)]);
        filtered.push_back(stage ? throughStage(queue, *stage, picture) : picture);
        if (filtered.back().isNull()) {
            std::fprintf(stderr, "velmora-filter-images: entry %d gave no picture\n", index);
            return 1;
        }
    }

    if (!writeImages(out, names, filtered, [](const QString& name) { return name; }))
        return 1;
    for (qsizetype i = 11; i + 1 < args.size(); i += 2) {
        const QString& language = args[i];
        QTranslator translator;
        if (!translator.load(args[i + 1])) {
            std::fprintf(stderr, "velmora-filter-images: cannot read the translation %s\n", qPrintable(args[i + 1]));
            return 1;
        }
        const auto caption = [&translator](const QString& name) {
            const QString translated = translator.translate("FIlterViewController", name.toUtf8().constData());
            return translated.isEmpty() ? name : translated;
        };
        if (!writeImages(QDir(out.filePath(language)), names, filtered, caption))
            return 1;
    }
    return 0;
}
