/*
 * Checks which paths filterURLs lets through and what it logs for each refusal. Kept paths come
 * back in input order, and each refused path logs one line naming its kind. Duplicates are kept or
 * refused once per occurrence. The log lines go to a category that a filter rule can switch off.
 */
#include "engine/VideoFilterType.h"

#include "LogCapture.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

TEST(VideoFilterType, KeepsPassingPathsInOrderAndLogsEachRefusal)
{
    fixtures::LogCapture log;
    const QStringList result =
        VideoFilterType::filterURLs({"/m/movie.mov", "/m/photo.jpg", "/m/song.mp3"});
    EXPECT_EQ(result, QStringList({"/m/movie.mov", "/m/song.mp3"}));
    // Only the refused image logs; kept paths log nothing.
    EXPECT_EQ(log.count("这是图片类"), 1);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(VideoFilterType, TestsDuplicatesTwiceAndKeepsThemTwice)
{
    fixtures::LogCapture log;
    EXPECT_EQ(VideoFilterType::filterURLs({"a.mp4", "a.mp4"}), QStringList({"a.mp4", "a.mp4"}));
    EXPECT_EQ(VideoFilterType::filterURLs({"a.png", "a.png"}), QStringList());
    EXPECT_EQ(log.count("这是图片类"), 2);
}

TEST(VideoFilterType, EmptyListAndAllRefusedGiveEmptyResults)
{
    fixtures::LogCapture log;
    EXPECT_TRUE(VideoFilterType::filterURLs({}).isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    // Three refused paths give three lines, added to the capture that began the test.
    EXPECT_TRUE(VideoFilterType::filterURLs({"x.zip", "y.pdf", "z.html"}).isEmpty());
    EXPECT_EQ(log.lines().size(), 3);
}

// One extension for every row that an extension can reach, and the names that must pass.
TEST(VideoFilterType, RefusesEachKindWithItsRowsText)
{
    struct Case {
        const char* path;
        const char* logText; // null: passes
    };
    // Extensions match whatever their case, as with PNG and AppImage, and tar.gz is refused like
    // gz. Paths with no extension, an unknown one, a dot only in a directory name, or a trailing
    // dot all pass, as do plain text files.
    const Case cases[] = {
        {"/a/b.jpg", "这是图片类"},
        {"/a/b.PNG", "这是图片类"},
        {"/a/setup.exe", "这是应用程序类"},
        {"/a/tool.AppImage", "这是应用程序类"},
        {"/a/app.desktop", "这是应用程序类"},
        {"/a/b.gz", "这是压缩文件类"},
        {"/a/b.tar.gz", "这是压缩文件类"},
        {"/a/b.tgz", "这是压缩文件类"},
        {"/a/b.xlsx", "这是Spreadsheet文件类"},
        {"/a/b.ods", "这是Spreadsheet文件类"},
        {"/a/b.vcf", "这是vCard文件类"},
        {"/a/b.url", "这是InternetLocation文件类"},
        {"/a/b.html", "这是kUTTypeHTML文件类"},
        {"/a/b.c", "这是kUTTypeSourceCode文件类"},
        {"/a/b.cpp", "这是kUTTypeSourceCode文件类"},
        {"/a/b.sh", "这是kUTTypeSourceCode文件类"},
        {"/a/b.py", "这是kUTTypeSourceCode文件类"},
        {"/a/b.js", "这是kUTTypeSourceCode文件类"},
        {"/a/b.json", "这是kUTTypeJSON文件类"},
        {"/a/b.pdf", "这是kUTTypePDF文件类"},
        {"/a/b.bz2", "这是kUTTypeBzip2Archive文件类"},
        {"/a/b.zip", "这是kUTTypeZipArchive文件类"},
        {"/a/b.mov", nullptr},
        {"/a/b.mp4", nullptr},
        {"/a/b.mkv", nullptr},
        {"/a/b.mp3", nullptr},
        {"/a/b.txt", nullptr},
        {"/a/Makefile", nullptr},
        {"/a/noext", nullptr},
        {"/a/b.qqunknownext", nullptr},
        {"/a.dir/file", nullptr},
        {"/a/trailingdot.", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture per case means each case sees only its own lines.
        fixtures::LogCapture log;
        const QStringList result = VideoFilterType::filterURLs({QString::fromUtf8(c.path)});
        if (c.logText) {
            EXPECT_TRUE(result.isEmpty()) << c.path;
            EXPECT_EQ(log.lines(), QStringList(QString::fromUtf8(c.logText))) << c.path;
        } else {
            EXPECT_EQ(result, QStringList(QString::fromUtf8(c.path)));
            EXPECT_TRUE(log.lines().isEmpty()) << c.path;
        }
    }
}

TEST(VideoFilterType, LogsInTheMediaAreaWhichARuleTurnsOff)
{
    {
        fixtures::LogCapture log;
        VideoFilterType::filterURLs({"/m/photo.jpg"});
        EXPECT_EQ(log.linesIn("velmora.media"), QStringList{"这是图片类"});
    }
    // With the category off, the photo is still refused, but nothing is logged.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.media=false"));
    fixtures::LogCapture log;
    EXPECT_TRUE(VideoFilterType::filterURLs({"/m/photo.jpg"}).isEmpty());
    // Clearing the rules turns logging back on for tests that run later.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(log.lines().isEmpty());
}
