/*
 * Classifies a path with one stat() call, which follows symbolic links and opens nothing.
 */
#include "platform/types/FileKind.h"

#include <QFile>
#include <sys/stat.h>

namespace platform::types {

FileKind fileKindAt(const QString& path)
{
    struct stat status {};
    // An empty path is never passed to stat. A missing file, a broken link or no permission all
    // give Missing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(status.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(status.st_mode))
        return FileKind::Pipe;
    if (S_ISSOCK(status.st_mode))
        return FileKind::Socket;
    // Every mode that none of the tests above matched falls here, including character and block
    // devices.
    return FileKind::Device;
}

} // namespace platform::types
