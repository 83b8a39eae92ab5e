/*
 * Answers whether a MIME type belongs to one of a fixed set of categories (Kind). typesOf lists
 * the member types of each category, and typeAndAncestors walks Qt's MIME inheritance from a type
 * upward. firstConformingKind combines the two: it tries the type itself against every kind it was
 * given, then each ancestor in turn. The nearest matching type therefore decides first, and the
 * order of the kinds breaks ties only at the same level. The file also has two helpers, an
 * extension-to-type lookup and the list of video extensions.
 */
#include "platform/types/FileType.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <deque>

namespace platform::types {

namespace {

// This is the answer when no better type is found for an extension.
const QString kGeneric = QStringLiteral("application/octet-stream");

QSet<QString> typesOf(Kind kind)
{
    switch (kind) {
    case Kind::Image:
        // An empty set here never matches, because isOfKind tests Image by prefix before it looks
        // at any set.
        return {}; // every image/*, tested by prefix
    case Kind::Application:
        return {"application/x-executable", "application/x-ms-dos-executable",
                "application/x-msdownload", "application/vnd.microsoft.portable-executable",
                "application/x-msi", "application/vnd.appimage", "application/x-iso9660-appimage",
                "application/x-desktop", "application/vnd.android.package-archive",
                "application/vnd.flatpak", "application/vnd.flatpak.ref", "application/x-pie-executable"};
    case Kind::GNUZipArchive:
        return {"application/gzip", "application/x-gzip"};
    case Kind::Spreadsheet:
        return {"application/vnd.ms-excel",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
                "application/vnd.ms-excel.sheet.macroenabled.12",
                "application/vnd.ms-excel.sheet.binary.macroenabled.12",
                "application/vnd.oasis.opendocument.spreadsheet",
                "application/vnd.oasis.opendocument.spreadsheet-template",
                "application/vnd.sun.xml.calc", "application/x-gnumeric",
                "application/vnd.apple.numbers", "application/vnd.lotus-1-2-3",
                "application/x-kspread", "application/x-quattropro"};
    case Kind::VCard:
        return {"text/vcard", "text/x-vcard", "text/directory"};
    case Kind::InternetLocation:
        return {"application/x-mswinurl"};
    case Kind::InkText:
        return {};
    case Kind::Folder:
        return {"inode/directory"};
    case Kind::HTML:
        return {"text/html", "application/xhtml+xml"};
    case Kind::SourceCode:
        return {"text/x-csrc", "text/x-chdr", "text/x-c++src", "text/x-c++hdr", "text/x-c",
                "text/x-objcsrc", "text/x-objc++src", "text/x-java", "text/x-csharp",
                "text/x-go", "text/rust", "text/x-rust", "text/x-swift", "text/x-kotlin",
                "text/x-pascal", "text/x-fortran", "text/x-asm", "text/x-scala",
                "text/x-haskell", "text/x-ocaml", "text/x-lua", "text/x-tcl", "text/x-dsrc",
                // scripts are source code too, and this row comes before the scripts' own
                "application/x-shellscript", "text/x-python", "text/x-python3",
                "application/x-perl", "application/x-ruby", "application/x-php",
                "application/javascript", "text/javascript", "application/ecmascript",
                "application/x-csh", "application/x-tcl", "application/x-awk"};
    // These script types also appear under SourceCode, so a shell script matches both kinds.
    // Whichever of the two comes first in the kinds given wins.
    case Kind::Script:
        return {"application/x-shellscript", "text/x-python", "text/x-python3",
                "application/x-perl", "application/x-ruby", "application/x-php",
                "application/javascript", "text/javascript", "application/ecmascript",
                "application/x-csh", "application/x-tcl", "application/x-awk"};
    case Kind::JSON:
        return {"application/json"};
    case Kind::PDF:
        return {"application/pdf"};
    case Kind::Bzip2Archive:
        return {"application/x-bzip", "application/x-bzip2"};
    case Kind::ZipArchive:
        return {"application/zip"};
    }
    return {};
}

// The type and its ancestors, nearest first (breadth first over the parent links).
QStringList typeAndAncestors(const QString& mimeType)
{
    QMimeDatabase db;
    // The type asked for heads the list as given and is not made canonical. A name the MIME
    // database does not know has no parents, so the list holds just that name.
    QStringList order{mimeType};
    QSet<QString> seen{mimeType};
    std::deque<QString> queue{mimeType};
    while (!queue.empty()) {
        const QMimeType type = db.mimeTypeForName(queue.front());
        queue.pop_front();
        for (const QString& parent : type.parentMimeTypes()) {
            // Parent names are resolved through the database, so an alias and its canonical name
            // count as one type. A parent the database does not know is kept as written.
            const QString name = db.mimeTypeForName(parent).isValid()
                                     ? db.mimeTypeForName(parent).name() : parent;
            // The seen set stops a type that is reached by two paths, or by a loop, from being
            // listed or walked twice.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            order.append(name);
            queue.push_back(name);
        }
    }
    return order;
}

} // namespace

QString preferredTypeForExtension(const QString& extension)
{
    if (extension.isEmpty())
        return kGeneric;
    QMimeDatabase db;
    // The dummy file name "x.<extension>" lets the lookup use the extension alone. No file is
    // read.
    const QMimeType type =
        db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name() : kGeneric;
}

bool isOfKind(const QString& mimeType, Kind kind)
{
    if (kind == Kind::Image)
        return mimeType.startsWith(QLatin1String("image/"));
    // A type is a member only by exact name here. Inheritance is handled by firstConformingKind.
    return typesOf(kind).contains(mimeType);
}

std::optional<std::size_t> firstConformingKind(const QString& mimeType, std::span<const Kind> kinds)
{
    // For example, take kinds {ZipArchive, PDF} and a type listed nowhere whose parent is
    // application/zip. The type itself matches nothing. Its parent then matches ZipArchive, so the
    // answer is index 0.
    for (const QString& type : typeAndAncestors(mimeType)) {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (isOfKind(type, kinds[i]))
                return i;
    }
    return std::nullopt;
}

bool conformsTo(const QString& mimeType, Kind kind)
{
    // The single kind is passed as a one-element span. This is true when the type or any of its
    // ancestors is a member.
    const Kind one[] = {kind};
    return firstConformingKind(mimeType, one).has_value();
}

QStringList videoExtensions()
{
    // Only simple globs such as "*.mp4" or "*.MKV" qualify. Patterns with brackets or a second
    // dot, like "*.tar.gz", are skipped.
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    QSet<QString> extensions;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (type.genericIconName() != QLatin1String("video-x-generic"))
            continue;
        for (const QString& pattern : type.globPatterns())
            if (const QRegularExpressionMatch match = plain.match(pattern); match.hasMatch())
                extensions.insert(match.captured(1).toLower());
    }
    QStringList sorted(extensions.begin(), extensions.end());
    // The set has no order, so sorting makes the result the same on every call.
    sorted.sort();
    return sorted;
}

} // namespace platform::types
