#include "platform/media/SameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace platform::media {

namespace {

// One spelling for one path: the real path of a file that exists, else its folder's real path
// and its name.
QString comparablePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

} // namespace

bool isSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code error;
    const std::filesystem::path pathA(QFile::encodeName(a).toStdString());
    const std::filesystem::path pathB(QFile::encodeName(b).toStdString());
    if (std::filesystem::exists(pathA, error) && std::filesystem::exists(pathB, error)) {
        const bool same = std::filesystem::equivalent(pathA, pathB, error);
        if (!error)
            return same;
    }
    return comparablePath(a) == comparablePath(b);
}

} // namespace platform::media
