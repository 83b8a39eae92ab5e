// The object-model layer on real SQLite files in a temporary folder.
#include "platform/store/Database.h"
#include "platform/store/Record.h"
#include "platform/store/Results.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::store::Database;
using platform::store::Record;
using platform::store::Results;

namespace {

// A record class with every kind of field.
class Clip : public Record {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes)
    Q_PROPERTY(qint64 frames READ frames WRITE setFrames)
public:
    Q_INVOKABLE explicit Clip(QObject* parent = nullptr) : Record(parent) {}
    QString name() const { return value("name").toString(); }
    void setName(const QString& v) { setValue("name", v); }
    QByteArray bytes() const { return value("bytes").toByteArray(); }
    void setBytes(const QByteArray& v) { setValue("bytes", v); }
    qint64 frames() const { return value("frames").toLongLong(); }
    void setFrames(qint64 v) { setValue("frames", v); }
};

namespace older {
// The same table as an earlier version of the program knew it: one field fewer.
class Clip : public Record {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes)
public:
    Q_INVOKABLE explicit Clip(QObject* parent = nullptr) : Record(parent) {}
    QString name() const { return value("name").toString(); }
    void setName(const QString& v) { setValue("name", v); }
    QByteArray bytes() const { return value("bytes").toByteArray(); }
    void setBytes(const QByteArray& v) { setValue("bytes", v); }
};
} // namespace older

class DatabaseTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("db.sqlite")) const { return m_dir.filePath(name); }
    std::shared_ptr<Database> openClips(const QString& file)
    {
        Database::Opened opened = Database::open(file, {&Clip::staticMetaObject});
        EXPECT_TRUE(opened.database) << opened.error.toStdString();
        return opened.database;
    }
    QTemporaryDir m_dir;
};

TEST_F(DatabaseTest, RecordsRoundTripThroughTheFileWithAbsentFieldsKept)
{
    {
        auto db = openClips(path());
        Clip full;
        full.setName(QStringLiteral("第一 'quoted\" ; DROP TABLE Clip; --"));
        full.setBytes(QByteArray("\0\1\2", 3));
        full.setFrames(42);
        Clip empty; // every field absent
        Clip blank;
        blank.setName(QStringLiteral(""));
        blank.setBytes(QByteArray(""));
        ASSERT_TRUE(db->write([&] {
            db->add(full);
            db->add(empty);
            db->add(blank);
        }));
        EXPECT_TRUE(full.isManaged());
        EXPECT_EQ(full.name(), QStringLiteral("第一 'quoted\" ; DROP TABLE Clip; --"));
    }
    // Reopened: the object was released with its last holder, so this reads the file.
    auto db = openClips(path());
    auto all = db->allObjects<Clip>();
    ASSERT_EQ(all->count(), 3);
    auto full = all->at<Clip>(0);
    EXPECT_EQ(full->name(), QStringLiteral("第一 'quoted\" ; DROP TABLE Clip; --"));
    EXPECT_EQ(full->bytes(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(full->frames(), 42);
    auto empty = all->at<Clip>(1);
    EXPECT_TRUE(empty->name().isNull());
    EXPECT_TRUE(empty->bytes().isNull());
    auto blank = all->at<Clip>(2);
    EXPECT_FALSE(blank->name().isNull());
    EXPECT_TRUE(blank->name().isEmpty());
    EXPECT_FALSE(blank->bytes().isNull());
    EXPECT_EQ(all->at<Clip>(3), nullptr);
}

TEST_F(DatabaseTest, UnmanagedRecordKeepsTheTextAsItWasWhenSet)
{
    Clip clip;
    QString text = QStringLiteral("before");
    clip.setName(text);
    text.append(QStringLiteral(" after"));
    EXPECT_EQ(clip.name(), QStringLiteral("before"));
    EXPECT_FALSE(clip.isManaged());
}

TEST_F(DatabaseTest, LiveListFollowsWritesThroughAnyHandleOfTheFile)
{
    auto reader = openClips(path());
    auto list = reader->allObjects<Clip>();
    EXPECT_EQ(list->count(), 0);
    QSignalSpy changed(list.get(), &Results::changed);

    // A second open of the same file answers the same database, so its writes reach the list.
    auto writer = openClips(path());
    EXPECT_EQ(writer.get(), reader.get());
    Clip clip;
    clip.setName(QStringLiteral("one"));
    ASSERT_TRUE(writer->add(clip)); // outside a transaction: committed at once
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(changed.count(), 1);

    // A managed record's setter writes the row that every object of it reads.
    auto seen = list->at<Clip>(0);
    clip.setName(QStringLiteral("renamed"));
    EXPECT_EQ(seen->name(), QStringLiteral("renamed"));

    ASSERT_TRUE(writer->remove(*seen));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(clip.isInvalidated());
    EXPECT_TRUE(clip.name().isNull());
}

TEST_F(DatabaseTest, RowsLockedByAnotherProcessAreToldThenReadOnceFree)
{
    auto database = openClips(path());
    for (const char* name : {"one", "two"}) {
        Clip clip;
        clip.setName(QString::fromLatin1(name));
        ASSERT_TRUE(database->add(clip));
    }
    // Another program holding the file (a second connection takes the same file lock).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto list = database->allObjects<Clip>();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(list->lastError().contains(QStringLiteral("locked"))) << list->lastError().toStdString();

    // Once the file is free, the next question reads the rows, though nothing was written.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(list->lastError().isEmpty());
}

// A write, or an open, while another program holds the file fails as a lock (the caller may try
// again), not as any other failure, and works once the file is free.
TEST_F(DatabaseTest, AWriteOrOpenHeldBackByAnotherProgramFailsAsALockThenWorksOnceFree)
{
    auto database = openClips(path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    Clip held;
    held.setName(QStringLiteral("held"));
    EXPECT_FALSE(database->add(held));
    EXPECT_TRUE(database->lastErrorIsLock()) << database->lastError().toStdString();
    database.reset();
    const Database::Opened reopened = Database::open(path(), {&Clip::staticMetaObject});
    EXPECT_FALSE(reopened.database);
    EXPECT_TRUE(reopened.locked) << reopened.error.toStdString();

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    database = openClips(path());
    ASSERT_TRUE(database->add(held));
    EXPECT_EQ(database->allObjects<Clip>()->count(), 1);

    // Any other failure is no lock.
    EXPECT_FALSE(database->beginWrite() && database->beginWrite());
    EXPECT_FALSE(database->lastErrorIsLock());
    database->cancelWrite();
    QFile notADatabase(path() + QStringLiteral(".txt"));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray(2048, 'x'));
    notADatabase.close();
    const Database::Opened garbage = Database::open(notADatabase.fileName(), {&Clip::staticMetaObject});
    EXPECT_FALSE(garbage.database);
    EXPECT_FALSE(garbage.locked);
}

TEST_F(DatabaseTest, TransactionsCommitTogetherOrNotAtAll)
{
    auto db = openClips(path());
    auto list = db->allObjects<Clip>();
    QSignalSpy changed(list.get(), &Results::changed);

    ASSERT_TRUE(db->beginWrite());
    Clip a, b;
    db->add(a);
    db->add(b);
    EXPECT_FALSE(db->beginWrite()) << "no nested transaction";
    EXPECT_EQ(changed.count(), 0) << "nothing is told before the commit";
    ASSERT_TRUE(db->commitWrite());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list->count(), 2);

    ASSERT_TRUE(db->beginWrite());
    Clip c;
    db->add(c);
    db->removeAll(Clip::staticMetaObject);
    db->cancelWrite();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(c.isInvalidated());
    // A row added in a cancelled transaction never comes back under another record's key.
    Clip d;
    d.setName(QStringLiteral("d"));
    db->add(d);
    EXPECT_TRUE(c.isInvalidated());
    EXPECT_EQ(list->count(), 3);
}

TEST_F(DatabaseTest, AnOlderFileGainsTheNewColumnAndKeepsItsRows)
{
    {
        auto old = Database::open(path(), {&older::Clip::staticMetaObject}).database;
        ASSERT_TRUE(old);
        older::Clip clip;
        clip.setName(QStringLiteral("kept"));
        clip.setBytes(QByteArray("xy"));
        ASSERT_TRUE(old->add(clip));
    }
    {
        auto db = openClips(path());
        auto all = db->allObjects<Clip>();
        ASSERT_EQ(all->count(), 1);
        auto clip = all->at<Clip>(0);
        EXPECT_EQ(clip->name(), QStringLiteral("kept"));
        EXPECT_EQ(clip->bytes(), QByteArray("xy"));
        EXPECT_EQ(clip->frames(), 0);
        clip->setFrames(7);
    }
    // And the newer file is still readable by the older schema, its extra column left alone.
    auto old = Database::open(path(), {&older::Clip::staticMetaObject}).database;
    ASSERT_TRUE(old);
    auto all = old->allObjects<older::Clip>();
    ASSERT_EQ(all->count(), 1);
    EXPECT_EQ(all->at<older::Clip>(0)->name(), QStringLiteral("kept"));
    older::Clip added;
    ASSERT_TRUE(old->add(added));
}

TEST_F(DatabaseTest, FilesThatCannotBeOpenedGiveAClearErrorAndStayAsTheyWere)
{
    // Not a database: refused, and the bytes on disk are not touched.
    const QString garbage = path(QStringLiteral("garbage.sqlite"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    Database::Opened opened = Database::open(garbage, {&Clip::staticMetaObject});
    EXPECT_FALSE(opened.database);
    EXPECT_TRUE(opened.error.contains(garbage)) << opened.error.toStdString();
    EXPECT_TRUE(opened.error.contains(QStringLiteral("not a database"))) << opened.error.toStdString();
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));

    // A damaged file (a page of rows overwritten) is refused untouched: a write would spread the
    // damage, and what can still be read is left for a repair.
    const QString damaged = path(QStringLiteral("damaged.sqlite"));
    {
        auto database = openClips(damaged);
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->write([&] {
            for (int i = 0; i < 300; ++i) {
                Clip clip;
                clip.setName(QStringLiteral("clip %1 with a name long enough to fill pages").arg(i));
                database->add(clip);
            }
        }));
    }
    QByteArray damagedBytes;
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 4 * 4096);
        file.seek(2 * 4096);
        file.write(QByteArray(4096, '\x5a'));
        file.seek(0);
        damagedBytes = file.readAll();
    }
    opened = Database::open(damaged, {&Clip::staticMetaObject});
    EXPECT_FALSE(opened.database);
    EXPECT_TRUE(opened.error.contains(damaged)) << opened.error.toStdString();
    QFile damagedFile(damaged);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(damagedFile.readAll(), damagedBytes);

    // A folder, a file in a folder that does not exist.
    opened = Database::open(m_dir.path(), {&Clip::staticMetaObject});
    EXPECT_FALSE(opened.database);
    EXPECT_TRUE(opened.error.contains(QStringLiteral("folder"))) << opened.error.toStdString();
    opened = Database::open(path(QStringLiteral("missing/db.sqlite")), {&Clip::staticMetaObject});
    EXPECT_FALSE(opened.database);
    EXPECT_FALSE(opened.error.isEmpty());

    // A file of a newer storage format is refused untouched.
    const QString newer = path(QStringLiteral("newer.sqlite"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(newer).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    opened = Database::open(newer, {&Clip::staticMetaObject});
    EXPECT_FALSE(opened.database);
    EXPECT_TRUE(opened.error.contains(QStringLiteral("newer version"))) << opened.error.toStdString();
}

TEST_F(DatabaseTest, DefaultDatabaseLivesInTheApplicationDataFolder)
{
    const QString defaultPath = Database::defaultPath();
    EXPECT_TRUE(defaultPath.endsWith(QStringLiteral("/default.sqlite")));
    EXPECT_TRUE(defaultPath.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
}

} // namespace

#include "DatabaseTest.moc"
