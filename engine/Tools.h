#pragma once
// Text about video files: their names taken from a path, and a one-line summary of a file's size
// and picture size. Stateless; the operations may run on any thread.

#include <QString>

class Tools {
public:
    Tools() = delete;

    // The last path component without its extension (the last "." and what follows, unless that
    // "." starts the name). A null path gives a null name.
    static QString getVideoNameByPath(const QString& path);
    // The last path component: the text after the last "/", empty when the path ends with "/".
    static QString getVideoNameWithPathExtensionByPath(const QString& path);
    // "%.1fM    %ld x %ld": decimal megabytes (single precision) and the first video track's stored
    // size, 0 x 0 without one; "__M " and a "GetFileSizeError:" log line when the file's
    // attributes cannot be read.
    static QString getVideoFileSizeInfoByPath(const QString& path);
};
