// Draws the application icon's PNG sizes from its SVG at build time:
// velmora_render_icon <icon.svg> <output.png> <size>. Needs no display.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velmora_render_icon <icon.svg> <output.png> <size>\n");
        return 2;
    }
    // Set before the application object is made, so it starts on the offscreen platform with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    // toInt gives 0 for text that is no number, so a bad size is refused by the check below.
    const int size = QByteArray(argv[3]).toInt();
    if (!svg.isValid() || size <= 0) {
        std::fprintf(stderr, "velmora_render_icon: cannot read %s or size %s\n", argv[1], argv[3]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are undefined, so it is cleared first for the parts the SVG leaves
    // empty.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    // The exit codes are 2 for wrong usage, 1 for an unreadable input or failed write, and 0
    // otherwise.
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "velmora_render_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
