// The playlist record: its five fields are its table's columns, in order, and each may be absent.
#include "engine/VideoInfomation.h"
#include "platform/store/Database.h"
#include "platform/store/Results.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::store::Database;

TEST(PlaylistRecord, FieldsAreTheColumnsInOrderAndRoundTripEachAbsentOrSet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("playlist.sqlite"));
    {
        // The handle lives only in this block, so the file is closed before plain SQLite reads it
        // below.
        auto db = Database::open(path, {&VideoInfomation::staticMetaObject}).database;
        ASSERT_TRUE(db);
        VideoInfomation full;
        // A non-ASCII title checks that text round trips unchanged.
        full.setTitle(QStringLiteral("假期"));
        full.setTotalTime(QStringLiteral("01:02:03"));
        full.setSize(QStringLiteral("12.5M    1280 x 720"));
        full.setUrl(QStringLiteral("file:///videos/%E5%81%87%E6%9C%9F.mp4"));
        // Two bytes, one of them zero, with the length given so that the zero is kept.
        full.setUrlData(QByteArray("\x00\xff", 2));
        VideoInfomation empty;
        ASSERT_TRUE(db->write([&] {
            db->add(full);
            db->add(empty);
        }));
    }
    sqlite3* raw = nullptr;
    // Reading the schema read-only through SQLite itself checks the table as stored, apart from
    // the store layer.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* info = nullptr;
    // table_info gives one row per column in declared order, and column 1 of each row is the
    // column name.
    sqlite3_prepare_v2(raw, "PRAGMA table_info(\"VideoInfomation\")", -1, &info, nullptr);
    QStringList columns;
    while (sqlite3_step(info) == SQLITE_ROW)
        columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))));
    sqlite3_finalize(info);
    sqlite3_close(raw);
    // The _id key comes first, then the five fields in their order.
    EXPECT_EQ(columns, (QStringList{"_id", "title", "totalTime", "size", "url", "urlData"}));

    auto db = Database::open(path, {&VideoInfomation::staticMetaObject}).database;
    auto all = db->allObjects<VideoInfomation>();
    ASSERT_EQ(all->count(), 2);
    // The test expects rows back in the order they were added.
    auto full = all->at<VideoInfomation>(0);
    EXPECT_EQ(full->title(), QStringLiteral("假期"));
    EXPECT_EQ(full->totalTime(), QStringLiteral("01:02:03"));
    EXPECT_EQ(full->size(), QStringLiteral("12.5M    1280 x 720"));
    EXPECT_EQ(full->url(), QStringLiteral("file:///videos/%E5%81%87%E6%9C%9F.mp4"));
    EXPECT_EQ(full->urlData(), QByteArray("\x00\xff", 2));
    auto empty = all->at<VideoInfomation>(1);
    // Fields that were never set come back null, not merely empty.
    EXPECT_TRUE(empty->title().isNull());
    EXPECT_TRUE(empty->totalTime().isNull());
    EXPECT_TRUE(empty->size().isNull());
    EXPECT_TRUE(empty->url().isNull());
    EXPECT_TRUE(empty->urlData().isNull());
}
