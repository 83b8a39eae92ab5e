#include "platform/media/Asset.h"

#include "MediaFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::media;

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
    portrait.container = fixtures::Container::QuickTime;
    fixtures::ClipOptions withAudio;
    withAudio.frameCount = 45;
    withAudio.audio = true;
    fixtures::ClipOptions single;
    single.frameCount = 1;
    for (const Case& c : {Case{portrait, 0}, Case{withAudio, 1}, Case{single, 0}}) {
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        ASSERT_TRUE(fixtures::makeClip(path, c.options, &error)) << error.toStdString();
        const Asset asset(QUrl::fromLocalFile(path));
        ASSERT_TRUE(asset.isReadable());
        const auto video = asset.tracksWithKind(TrackKind::Video);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize, QSize(c.options.width, c.options.height));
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
    QFile(empty).open(QIODevice::WriteOnly);

    for (const QUrl& url : {QUrl::fromLocalFile(fake), QUrl::fromLocalFile(empty),
                            QUrl::fromLocalFile(dir.filePath("missing.mp4")), QUrl()}) {
        const Asset asset(url);
        EXPECT_FALSE(asset.isReadable()) << url.toString().toStdString();
        EXPECT_TRUE(asset.tracks().empty());
        EXPECT_FALSE(asset.duration().isValid());
    }
}
