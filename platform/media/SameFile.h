#pragma once
// Whether two paths name one file: an export must never write over the file it reads. Works
// whether or not the paths exist yet: two existing paths are one file when the file system says
// so (the same inode, so hard links and symbolic links count); a path not yet there is compared by
// its folder's real path and its name. An empty path is never the same file as another.

#include <QString>

namespace platform::media {

bool isSameFile(const QString& a, const QString& b);

} // namespace platform::media
