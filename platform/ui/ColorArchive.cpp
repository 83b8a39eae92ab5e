/*
 * Writes a colour as a four-byte tag, a format byte and its RGB form in a fixed data-stream
 * version, and reads back only bytes of exactly that shape.
 */
#include "platform/ui/ColorArchive.h"

#include <QDataStream>
#include <QIODevice>

namespace platform::ui {

namespace {
constexpr char magic[4] = {'V', 'C', 'L', 'R'};
constexpr quint8 formatVersion = 1;
} // namespace

QByteArray archivedDataWithColor(const QColor& color)
{
    if (!color.isValid())
        return QByteArray();
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the byte layout the same whichever Qt release writes or reads
    // it.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(magic, sizeof magic);
    out << formatVersion << color.toRgb();
    return data;
}

QColor unarchiveColorWithData(const QByteArray& data)
{
    if (data.size() < qsizetype(sizeof magic) || !data.startsWith(QByteArray(magic, sizeof magic)))
        return QColor();
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    in.skipRawData(sizeof magic);
    quint8 version = 0;
    QColor color;
    in >> version >> color;
    // Trailing bytes count as unreadable too.
    if (in.status() != QDataStream::Ok || version != formatVersion || !in.atEnd())
        return QColor();
    return color;
}

} // namespace platform::ui
