/*
 * Checks how media facts become display text: the file name from a path, a size and resolution
 * summary, and a duration as clock text. Real files are made in a temporary directory. Log lines
 * are captured so that each failure is seen to log exactly once.
 */
#include "engine/DurationText.h"
#include "engine/Tools.h"
#include "engine/URLAsset.h"

#include "LogCapture.h"
#include "MediaFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

TEST(Tools, TakesTheFileNameFromThePath)
{
    // The name is everything after the last slash, and only the text after the last dot is
    // dropped, so clip.final.mov gives clip.final. A path ending in a slash gives an empty name.
    EXPECT_EQ(Tools::getVideoNameWithPathExtensionByPath("/Users/a/Movies/clip.final.mov"), "clip.final.mov");
    EXPECT_EQ(Tools::getVideoNameByPath("/Users/a/Movies/clip.final.mov"), "clip.final");
    EXPECT_EQ(Tools::getVideoNameWithPathExtensionByPath("clip.mov"), "clip.mov");
    EXPECT_EQ(Tools::getVideoNameWithPathExtensionByPath("/a/b/"), "");
    EXPECT_EQ(Tools::getVideoNameByPath("/a/b/"), "");
    EXPECT_EQ(Tools::getVideoNameByPath("/a/.hidden"), ".hidden");
    EXPECT_EQ(Tools::getVideoNameByPath("/a/noext"), "noext");
    EXPECT_TRUE(Tools::getVideoNameByPath(QString()).isNull());
}

namespace {

void writeBytes(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

} // namespace

TEST(Tools, SummarisesSizeInSinglePrecisionDecimalMegabytes)
{
    QTemporaryDir dir;
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Megabytes are decimal with one digit: 1048576 bytes is 1.048576, shown as 1.0M, and 12345678
    // is 12.3M. Files that are not video report 0 x 0.
    for (const Case& c : {Case{500000, "0.5M    0 x 0"}, Case{1048576, "1.0M    0 x 0"},
                          Case{1050000, "1.0M    0 x 0"}, Case{12345678, "12.3M    0 x 0"}}) {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(c.bytes));
        writeBytes(path, c.bytes);
        EXPECT_EQ(Tools::getVideoFileSizeInfoByPath(path), QString::fromUtf8(c.text));
    }

    fixtures::ClipOptions options;
    options.width = 1920;
    options.height = 1080;
    options.frameCount = 2;
    const QString clip = dir.filePath(QStringLiteral("hd.mp4"));
    ASSERT_TRUE(fixtures::makeClip(clip, options));
    const QString text = Tools::getVideoFileSizeInfoByPath(clip);
    EXPECT_TRUE(text.endsWith(QStringLiteral("M    1920 x 1080"))) << text.toStdString();

    fixtures::LogCapture log;
    // A missing file gives the fixed text __M and logs one line.
    EXPECT_EQ(Tools::getVideoFileSizeInfoByPath(dir.filePath("missing.mov")), "__M ");
    EXPECT_EQ(log.countStartingWith("GetFileSizeError:"), 1);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(DurationText, ShowsTheDurationsOwnFields)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Under an hour the text is minutes and seconds. From 3600 on, hours are added and never wrap,
    // so 90061 is 25:01:01. Fractions are dropped, and negative, NaN and infinite values give
    // 00:00.
    const Case cases[] = {
        {0, "00:00"},          {59.9, "00:59"},         {61, "01:01"},
        {3599.99, "59:59"},    {3599.999, "59:59"},     {3600, "01:00:00"},
        {3661.5, "01:01:01"},  {86399, "23:59:59"},     {90061, "25:01:01"},
        {-1, "00:00"},         {std::nan(""), "00:00"}, {INFINITY, "00:00"},
    };
    const URLAsset asset;
    for (const Case& c : cases) {
        EXPECT_EQ(durationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
        EXPECT_EQ(asset.convertTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST(URLAsset, GivesTheWholeSecondsOfAMedium)
{
    QTemporaryDir dir;
    fixtures::ClipOptions options;
    options.width = 64;
    options.height = 64;
    options.fpsNum = 10;
    // 29 frames at ten frames per second is 2.9 seconds, shown truncated as 00:02.
    options.frameCount = 29; // 2.9 s
    const QString clip = dir.filePath(QStringLiteral("c.mp4"));
    ASSERT_TRUE(fixtures::makeClip(clip, options));
    EXPECT_EQ(URLAsset().getTotalTimeFromUrl(QUrl::fromLocalFile(clip)), "00:02");
    EXPECT_EQ(URLAsset().getTotalTimeFromUrl(QUrl::fromLocalFile(dir.filePath("none.mp4"))), "00:00");
}
