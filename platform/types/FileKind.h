#pragma once
// What a path names on the file system: a regular file, a folder, a named pipe, a socket, a device.
// Only a regular file holds bytes that can be read to their end and read again: opening a named pipe
// waits for a writer that may never come, a device may never end. Readers of media refuse the other
// kinds before they open them.
//
// The kind comes from the file's status alone (symbolic links followed); nothing is opened, so
// asking never waits on the file itself. Stateless; callable from any thread.

#include <QString>

namespace platform::types {

enum class FileKind {
    Missing,     // nothing there, or nothing that may be looked at
    Regular,
    Folder,
    Pipe,        // a named pipe (FIFO)
    Socket,
    Device,      // a character or block device
};

FileKind fileKindAt(const QString& path);

} // namespace platform::types
