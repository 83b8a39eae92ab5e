#include "platform/types/FileType.h"

#include <gtest/gtest.h>

using namespace platform::types;

TEST(FileType, LooksUpTheExtensionAloneAndFallsBackToTheGenericType)
{
    EXPECT_EQ(preferredTypeForExtension("mov"), "video/quicktime");
    EXPECT_EQ(preferredTypeForExtension("JPG"), "image/jpeg");
    EXPECT_EQ(preferredTypeForExtension(""), "application/octet-stream");
    EXPECT_EQ(preferredTypeForExtension("zzqqunknown"), "application/octet-stream");
}

TEST(FileType, ExactTypeIsTestedAgainstEveryKindBeforeAnyAncestor)
{
    // JSON descends from JavaScript (source code) in the database; its own kind comes first.
    const Kind kinds[] = {Kind::SourceCode, Kind::JSON};
    EXPECT_EQ(firstConformingKind("application/json", kinds), std::optional<std::size_t>(1));
    // Scripts list application/x-executable among their ancestors, yet are no application.
    const Kind appOrScript[] = {Kind::Application, Kind::Script};
    EXPECT_EQ(firstConformingKind("application/x-shellscript", appOrScript), std::optional<std::size_t>(1));
    // Ancestors count when the type itself is of no kind: .tgz is a gzip archive.
    EXPECT_TRUE(conformsTo("application/x-compressed-tar", Kind::GNUZipArchive));
    EXPECT_FALSE(conformsTo("video/mp4", Kind::Image));
    EXPECT_FALSE(conformsTo("application/octet-stream", Kind::Application));
}
