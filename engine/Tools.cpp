/*
 * Derives display text from a video's path: its file name with and without the extension, and a
 * line of size and picture dimensions. That line reads the file system and opens the file as an
 * Asset.
 */
#include "engine/Tools.h"

#include "platform/media/Asset.h"
#include "platform/log/Log.h"

#include <QUrl>
#include <filesystem>

using platform::media::Asset;
using platform::media::TrackKind;

QString Tools::getVideoNameWithPathExtensionByPath(const QString& path)
{
    if (path.isNull())
        return {};
    // Without a slash, lastIndexOf gives -1 and the whole string is returned; a path ending in a
    // slash gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Tools::getVideoNameByPath(const QString& path)
{
    if (path.isNull())
        return {};
    const QString name = getVideoNameWithPathExtensionByPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name that starts with a dot whole, and "a.b.mp4" gives "a.b".
    return dot > 0 ? name.left(dot) : name;
}

QString Tools::getVideoFileSizeInfoByPath(const QString& path)
{
    std::error_code error;
    const std::filesystem::path fsPath(path.toStdString());
    const auto status = std::filesystem::status(fsPath, error);
    uintmax_t bytes = 0;
    // A missing file becomes an error too, so it is logged and shown as "__M ". A directory or
    // other non-regular file counts as 0 bytes.
    if (!error && !std::filesystem::exists(status))
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (!error)
        bytes = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(fsPath, error) : 0;
    if (error) {
        platform::systemLog(platform::logMedia(), QStringLiteral("GetFileSizeError:%1 (%2)")
                                .arg(QString::fromStdString(error.message()), path));
        return QStringLiteral("__M ");
    }
    // Single precision on purpose: 1,050,000 bytes shows as 1.0M, as it always has.
    const float megabytes = static_cast<float>(bytes) / 1000000.0f;

    long long width = 0, height = 0;
    const Asset asset(QUrl::fromLocalFile(path));
    const auto videoTracks = asset.tracksWithKind(TrackKind::Video);
    // Without a video track the dimensions read 0 x 0. For example, 2,500,000 bytes at 1920 x 1080
    // gives "2.5M    1920 x 1080".
    if (!videoTracks.empty()) {
        width = videoTracks.front().naturalSize.width();
        height = videoTracks.front().naturalSize.height();
    }
    return QString::asprintf("%.1fM    %lld x %lld", static_cast<double>(megabytes), width, height);
}
