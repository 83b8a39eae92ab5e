#pragma once
// The object-model layer's database: one SQLite file holding one table per record class (see
// Record.h), opened with its tables made or brought up to date, written in transactions, and
// read as live result lists (Results.h).
//
// Opening: open() makes the file if it does not exist and, in one transaction, creates the table
// of every record class given and adds the columns of properties that an older file lacks. Nothing
// is ever dropped or renamed, so a file written by an earlier or a later schema stays readable and
// keeps its data; a file of a newer storage format is refused untouched. A file that cannot be
// opened (a missing folder that cannot be made, no permission, not a database) gives no database
// and an error text naming the file and the reason. So does a damaged file (SQLite's quick check
// finds a fault): it is left untouched, since a write could only spread the damage.
//
// While a Database is alive, opening its file again answers the same object, so every writer in
// the process reaches the live lists of every reader.
//
// Writing: add, remove, removeAll and the setters of managed records. Inside beginWrite() ...
// commitWrite() (or write(block)) they form one transaction, seen by the lists at the commit;
// cancelWrite() undoes them. Outside a transaction each write commits at once. A failed write
// returns false, leaves lastError() and logs the reason. Every value is bound, never spliced.
//
// Another program holding the file: the database waits for its lock only a moment (lockWaitMs),
// since its thread is the window's; past that the operation fails with lastErrorIsLock() (or, when
// opening, Opened::locked), and the caller may try again later.
//
// Ownership: shared (std::shared_ptr); the result lists and managed records keep it open.
// Threads: the thread that opened it (the main thread in the application); not thread-safe.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;

namespace platform::store {

class Record;
class Results;
class Statement;

class Database : public QObject, public std::enable_shared_from_this<Database> {
    Q_OBJECT
public:
    struct Opened {
        std::shared_ptr<Database> database; // null when the file could not be opened
        QString error;                      // why not, naming the file
        bool locked = false;                // because another program holds the file
    };

    // How long an operation waits for another connection's lock before it fails.
    static constexpr int lockWaitMs = 50;

    // The storage format that this code writes into the file (its user_version).
    static constexpr int formatVersion = 1;

    static Opened open(const QString& path, const QList<const QMetaObject*>& recordClasses);
    // The application's default database file, "default.sqlite" in its data folder
    // (QStandardPaths::AppLocalDataLocation), which is made when missing.
    static QString defaultPath();
    static Opened defaultDatabase(const QList<const QMetaObject*>& recordClasses);

    ~Database() override;
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    // Whether the last failure came of another connection's lock on the file.
    bool lastErrorIsLock() const { return m_lastErrorIsLock; }

    bool beginWrite();
    bool commitWrite();
    void cancelWrite();
    bool isInWriteTransaction() const { return m_inWrite; }
    // Runs block inside one transaction and commits it; returns whether the commit succeeded.
    bool write(const std::function<void()>& block);

    // Adds an unmanaged record (its values become the new row's) and makes it managed; a record
    // already managed here is left as it is.
    bool add(Record& record);
    // Deletes a managed record's row; the record becomes invalidated.
    bool remove(Record& record);
    // Deletes every record of a class.
    bool removeAll(const QMetaObject& recordClass);

    // Every record of a class, in the order added, as a live list.
    std::unique_ptr<Results> objects(const QMetaObject& recordClass);
    template <class T>
    std::unique_ptr<Results> allObjects() { return objects(T::staticMetaObject); }

    // Grows with every committed change; a list reads its rows again when it has moved.
    quint64 changeCount() const { return m_changeCount; }

Q_SIGNALS:
    // After every committed change.
    void didChange();

private:
    friend class Record;
    friend class Results;
    explicit Database(const QString& path);

    // Whether SQLite finds the file sound; false with lastError() saying what it found.
    bool isIntact();
    // Makes or updates the tables (in one transaction); false with lastError() on failure.
    bool prepareSchema(const QList<const QMetaObject*>& recordClasses);
    bool ensureTable(const QMetaObject& recordClass);
    bool exec(const QString& sql);
    // Keeps a failed statement's error and whether it came of a lock.
    void noteFailure(const Statement& statement);
    // Runs work inside the open transaction, or in one of its own that it commits.
    bool inWrite(const std::function<bool()>& work);
    bool fail(const QString& what, const QString& reason);
    void changed();

    // Row access for records and lists.
    bool containsRow(const QMetaObject* recordClass, qint64 rowId);
    QVariant readField(const QMetaObject* recordClass, qint64 rowId, const QString& property);
    bool writeField(const QMetaObject* recordClass, qint64 rowId, const QString& property, const QVariant& value);
    // The keys of every row of a class in order; false with lastError() when they cannot be read
    // (the file locked by another process past the wait, damaged since it was opened).
    bool rowIds(const QMetaObject& recordClass, QList<qint64>& ids);

    QString m_path;
    sqlite3* m_db = nullptr;
    QHash<QString, QStringList> m_columns; // table -> its columns, for the classes prepared
    QString m_lastError;
    bool m_lastErrorIsLock = false;
    QList<QPointer<Record>> m_addedInWrite;
    bool m_inWrite = false;
    bool m_changedInWrite = false;
    quint64 m_changeCount = 0;
};

} // namespace platform::store
