/*
 * Refuses a path when the preferred type of its extension conforms to one of fifteen kinds. The
 * extension is mapped to a type, and that type is matched against the kinds in table order. The
 * first row that matches supplies the log text. filterURLs and videoExtensions share this one
 * test. videoExtensions builds the path "x.<ext>" so that each extension goes through the same
 * path parsing.
 */
#include "engine/VideoFilterType.h"

#include "platform/types/FileType.h"
#include "platform/log/Log.h"

#include <array>

using platform::types::Kind;

namespace {

struct RejectedFileType {
    Kind kind;
    const char* logText;
};

// Order matters: a type of several kinds is logged with its earliest row.
const std::array<RejectedFileType, 15> rejectedFileTypes{{
    {Kind::Image, "这是图片类"},
    {Kind::Application, "这是应用程序类"},
    {Kind::GNUZipArchive, "这是压缩文件类"},
    {Kind::Spreadsheet, "这是Spreadsheet文件类"},
    {Kind::VCard, "这是vCard文件类"},
    {Kind::InternetLocation, "这是InternetLocation文件类"},
    {Kind::InkText, "这是InkText文件类"},
    {Kind::Folder, "这是kUTTypeFolder文件类"},
    {Kind::HTML, "这是kUTTypeHTML文件类"},
    {Kind::SourceCode, "这是kUTTypeSourceCode文件类"},
    {Kind::Script, "这是kUTTypeScript文件类"},
    {Kind::JSON, "这是kUTTypeJSON文件类"},
    {Kind::PDF, "这是kUTTypePDF文件类"},
    {Kind::Bzip2Archive, "这是kUTTypeBzip2Archive文件类"},
    {Kind::ZipArchive, "这是kUTTypeZipArchive文件类"},
}};

// Holds only the kinds, in table order, so the index that firstConformingKind returns is also the
// row in rejectedFileTypes.
const std::array<Kind, 15> rejectedKinds = [] {
    std::array<Kind, 15> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        kinds[i] = rejectedFileTypes[i].kind;
    return kinds;
}();

// The row of the first refused kind the path's extension belongs to; none when it passes.
std::optional<std::size_t> refusedRow(const QString& path)
{
    const QString type = platform::types::preferredTypeForExtension(VideoFilterType::pathExtension(path));
    return platform::types::firstConformingKind(type, rejectedKinds);
}

} // namespace

QString VideoFilterType::pathExtension(const QString& path)
{
    QString name = path;
    // Trailing slashes are dropped, but a lone "/" is kept. For example, "a/b.mp4/" becomes
    // "a/b.mp4" and gives the extension "mp4".
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    // lastIndexOf gives -1 when there is no slash, so adding 1 keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name such as ".mp4" gives "mp4", and "a." gives an empty extension.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QStringList VideoFilterType::filterURLs(const QStringList& paths)
{
    QStringList passed;
    for (const QString& path : paths) {
        if (const auto row = refusedRow(path)) {
            platform::systemLog(platform::logMedia(), QString::fromUtf8(rejectedFileTypes[*row].logText));
            continue;
        }
        passed.append(path);
    }
    return passed;
}

QStringList VideoFilterType::videoExtensions()
{
    QStringList passed;
    for (const QString& extension : platform::types::videoExtensions())
        if (!refusedRow(QStringLiteral("x.") + extension))
            passed.append(extension);
    return passed;
}
