#pragma once
// Type identifiers of file-name extensions and their conformance to kinds of file, over the
// freedesktop shared-mime-info database (QMimeDatabase).
//
// A type is looked up by the extension alone, as the name "x.EXT", never by a whole file name:
// "Makefile" has the empty extension and so the generic type, although the database knows the name.
// An unknown or empty extension gives application/octet-stream, which is of no kind.
//
// Each Kind is a set of MIME types (images: every image/*). Conformance to a list of kinds is
// decided exact type first: the type itself is tested against every kind of the list in order; only
// when none takes it are its ancestors tested, nearest first, each against every kind in order. That
// keeps JSON in its own kind although the database derives it from JavaScript, and keeps scripts out
// of the applications although it lists application/x-executable among their ancestors.
//
// Stateless apart from Qt's own database cache; callable from any thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace platform::types {

enum class Kind {
    Image,
    Application,
    GNUZipArchive,
    Spreadsheet,
    VCard,
    InternetLocation,
    InkText,           // no Linux type: matches nothing
    Folder,            // inode/directory: no extension reaches it
    HTML,
    SourceCode,        // source code, scripts included
    Script,
    JSON,
    PDF,
    Bzip2Archive,
    ZipArchive,
};

// The MIME type name preferred for a file-name extension (without its dot).
QString preferredTypeForExtension(const QString& extension);

// Whether the type itself (not its ancestors) belongs to the kind.
bool isOfKind(const QString& mimeType, Kind kind);

// The index in kinds of the first kind the type conforms to, by the exact-type-first rule above.
std::optional<std::size_t> firstConformingKind(const QString& mimeType, std::span<const Kind> kinds);

// Convenience: conformance of a type to one kind, itself or through its ancestors.
bool conformsTo(const QString& mimeType, Kind kind);

// The file-name extensions (without the dot, lower case, sorted, each once) of every type that the
// database counts as video: the types whose generic icon is the video one, which are every video/*
// and containers filed elsewhere (RealMedia, Matroska, Ogg). Only plain "*.ext" patterns count.
QStringList videoExtensions();

} // namespace platform::types
