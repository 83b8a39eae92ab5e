// Draws the application's own images at build time, into the folder given:
// velmora_drawn_images <folder>. The play button's two images, the skin panel's three material
// buttons and the playlist's unavailable mark. Shapes only (no text), so it needs no display and
// no fonts.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A frosted tile: the material's colour, lighter at the top, with a thin rim.
QImage materialTile(QColor top, QColor bottom, QColor rim)
{
    QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0.0, top);
    fill.setColorAt(1.0, bottom);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(2, 2, 92, 60), 10, 10);
    painter.fillPath(tile, fill);
    // A soft reflection across the upper half, as frosted glass shows it.
    QPainterPath gloss;
    gloss.moveTo(2, 30);
    gloss.cubicTo(30, 20, 60, 14, 94, 12);
    gloss.lineTo(94, 12);
    gloss.lineTo(94, 2);
    gloss.lineTo(2, 2);
    gloss.closeSubpath();
    QColor shine(255, 255, 255, 34);
    painter.fillPath(gloss.intersected(tile), shine);
    painter.setPen(QPen(rim, 2));
    painter.drawPath(tile);
    return image;
}

// The play button shows what a press does, as desktop players do: "Play" is the image shown while
// the video plays, so it draws the pause bars; "Pause" is shown while it stands still, so it draws
// the play triangle. White on clear; the window puts a dark disc behind it on light bars.
const QColor glyphColour(250, 250, 250);

QImage pauseBars()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bars;
    bars.addRoundedRect(QRectF(17, 12, 11, 40), 2.5, 2.5);
    bars.addRoundedRect(QRectF(36, 12, 11, 40), 2.5, 2.5);
    painter.fillPath(bars, glyphColour);
    return image;
}

QImage playTriangle()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set a little right of the middle: a triangle's weight lies towards its base.
    QPainterPath triangle;
    triangle.moveTo(21, 13);
    triangle.lineTo(51, 32);
    triangle.lineTo(21, 51);
    triangle.closeSubpath();
    painter.setPen(QPen(glyphColour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(glyphColour);
    painter.drawPath(triangle);
    return image;
}

// A grey disc struck through: the row's video cannot be opened.
QImage unavailableMark()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20, 20, 22, 170));
    painter.setPen(QPen(QColor(235, 235, 235), 4));
    painter.drawEllipse(QRectF(4, 4, 40, 40));
    painter.drawLine(QPointF(11, 37), QPointF(37, 11));
    return image;
}

bool save(const QImage& image, const QDir& folder, const char* name)
{
    const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = save(pauseBars(), folder, "Play");
    ok = save(playTriangle(), folder, "Pause") && ok;
    ok = save(materialTile(QColor(78, 80, 86), QColor(40, 42, 46), QColor(120, 122, 128)), folder, "MaterialDark");
    ok = save(materialTile(QColor(246, 246, 248), QColor(200, 202, 206), QColor(160, 162, 168)), folder,
              "MaterialMediumLight") && ok;
    ok = save(materialTile(QColor(28, 28, 30), QColor(4, 4, 5), QColor(80, 80, 84)), folder, "MaterialUltraDark") && ok;
    ok = save(unavailableMark(), folder, "ItemUnavailable") && ok;
    return ok ? 0 : 1;
}
