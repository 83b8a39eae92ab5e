#pragma once
// A colour kept as bytes, so that the settings can hold it and tell its format later: a short
// header ("VCLR" and a format number) and the colour's channels in Qt's data-stream form.
// Empty bytes stand for no colour; bytes that are not such an archive (cut short, another
// format, written by hand) read as no colour as well, never as a crash. Any thread.

#include <QByteArray>
#include <QColor>

namespace platform::ui {

QByteArray archivedDataWithColor(const QColor& color);
// The colour in data; an invalid colour for empty or unreadable data.
QColor unarchiveColorWithData(const QByteArray& data);

} // namespace platform::ui
