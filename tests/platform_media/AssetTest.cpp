/*
 * Checks the media asset reader against clips the fixture generates in a temporary folder. A clip
 * read through a memory reader must match the same clip opened from its path. Generated clips must
 * report their video size, number of sound tracks and duration. Unreadable inputs must come back
 * unreadable, with no tracks: junk bytes, a text file, an empty file, a missing path, an empty
 * URL, a named pipe, a folder and a device.
 */
#include "platform/media/Asset.h"
#include "platform/media/FFmpeg.h"

#include "MediaFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform::media;

// A file held in memory reads as the file does.
TEST(Asset, ReadsAFileHeldInMemoryAsTheFile)
{
    QTemporaryDir dir;
    fixtures::ClipOptions options;
    options.frameCount = 20;
    options.audio = true;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    QString error;
    ASSERT_TRUE(fixtures::makeClip(path, options, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Asset fromFile(QUrl::fromLocalFile(path));
    const MemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ASSERT_NE(reader.io(), nullptr);
    // This asset is built from the reader's I/O handle rather than a URL, yet must agree with the
    // path-opened asset on duration and track count.
    const Asset fromMemory(reader.io());
    ASSERT_TRUE(fromMemory.isReadable());
    EXPECT_EQ(fromMemory.duration(), fromFile.duration());
    ASSERT_EQ(fromMemory.tracks().size(), fromFile.tracks().size());
    // The width and height are the fixture's defaults, since the options set neither.
    EXPECT_EQ(fromMemory.tracksWithKind(TrackKind::Video)[0].naturalSize, QSize(options.width, options.height));

    // 4096 copies of one letter hold no container, so the asset must refuse them, give a reason
    // and list no tracks.
    const QByteArray junk(4096, 'x');
    const MemoryReader junkReader(reinterpret_cast<const uint8_t*>(junk.constData()), size_t(junk.size()));
    const Asset unreadable(junkReader.io());
    EXPECT_FALSE(unreadable.isReadable());
    EXPECT_FALSE(unreadable.errorText().isEmpty());
    EXPECT_TRUE(unreadable.tracks().empty());
}

TEST(Asset, ReportsDurationTracksAndStoredSize)
{
    QTemporaryDir dir;
    struct Case {
        fixtures::ClipOptions options;
        size_t audioTracks;
    };
    fixtures::ClipOptions portrait;
    portrait.width = 240;
    portrait.height = 320;
    portrait.frameCount = 15;
    // Written as QuickTime although the file name ends in .mp4.
    portrait.container = fixtures::Container::QuickTime;
    fixtures::ClipOptions withAudio;
    withAudio.frameCount = 45;
    withAudio.audio = true;
    fixtures::ClipOptions single;
    single.frameCount = 1;
    // Every case reuses clip.mp4, and the asset opens it only after makeClip has succeeded for
    // that case.
    for (const Case& c : {Case{portrait, 0}, Case{withAudio, 1}, Case{single, 0}}) {
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        ASSERT_TRUE(fixtures::makeClip(path, c.options, &error)) << error.toStdString();
        const Asset asset(QUrl::fromLocalFile(path));
        ASSERT_TRUE(asset.isReadable());
        const auto video = asset.tracksWithKind(TrackKind::Video);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize, QSize(c.options.width, c.options.height));
        // Expected sound tracks: 0 for the portrait clip, 1 for the clip with audio, 0 for the
        // single frame.
        EXPECT_EQ(asset.tracksWithKind(TrackKind::Audio).size(), c.audioTracks);
        // The clip's length, to the millisecond the container keeps (the sound's encoder priming
        // is cut by its edit list).
        EXPECT_NEAR(asset.duration().seconds(), fixtures::clipSeconds(c.options), 0.0015);
    }
}

TEST(Asset, UnreadableAddressesGiveAnEmptyAssetWithoutDuration)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fake.mp4"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no movie at all");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty.mov"));
    // Opening for writing leaves a zero-byte file once the temporary QFile is destroyed.
    QFile(empty).open(QIODevice::WriteOnly);

    // In all four cases the asset must have no tracks and an invalid duration, rather than a
    // duration of zero.
    for (const QUrl& url : {QUrl::fromLocalFile(fake), QUrl::fromLocalFile(empty),
                            QUrl::fromLocalFile(dir.filePath("missing.mp4")), QUrl()}) {
        const Asset asset(url);
        EXPECT_FALSE(asset.isReadable()) << url.toString().toStdString();
        EXPECT_TRUE(asset.tracks().empty());
        EXPECT_FALSE(asset.duration().isValid());
    }
}

// A path that names no regular file is refused before it is opened: a named pipe that no program
// writes into would otherwise hold the reader for good, and no abort flag reaches into open().
TEST(Asset, APathThatIsNoRegularFileIsRefusedUnopened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.mp4"));
    // mkfifo returns 0 on success; nothing ever writes into this pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        const char* kind;
    } cases[] = {{pipe, "a named pipe"}, {dir.path(), "a folder"}, {QStringLiteral("/dev/zero"), "a device"}};
    for (const auto& c : cases) {
        const Asset asset(QUrl::fromLocalFile(c.path));
        EXPECT_FALSE(asset.isReadable()) << c.kind;
        // The reason names the kind exactly as the case spells it, for example "not a regular file
        // but a folder".
        EXPECT_EQ(asset.errorText(), QStringLiteral("not a regular file but %1").arg(QLatin1String(c.kind)));
    }
}
