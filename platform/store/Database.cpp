/*
 * Maps record classes onto SQLite tables, one Database per absolute path. open() checks the file,
 * then creates or widens a table per record class in one transaction and stamps the storage format
 * into user_version. Every write goes through inWrite, which joins a write transaction already
 * open or wraps the work in its own BEGIN IMMEDIATE and COMMIT. Any failure leaves its message in
 * m_lastError, and whether a lock caused it in m_lastErrorIsLock, for callers to read after a
 * false result. Records hold their row id and a shared handle. didChange fires when a write that
 * changed rows ends.
 */
#include "platform/store/Database.h"

#include "platform/log/Log.h"
#include "platform/store/Record.h"
#include "platform/store/Results.h"
#include "platform/store/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

namespace platform::store {

namespace {

// The open databases by absolute path, so that opening a file twice answers the same object.
// Main thread only, as every Database.
QHash<QString, std::weak_ptr<Database>>& openDatabases()
{
    // Weak pointers keep no database alive: when the last owner lets go, the destructor erases the
    // entry.
    static QHash<QString, std::weak_ptr<Database>> databases;
    return databases;
}

QString columnType(const QMetaProperty& property)
{
    switch (property.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("TEXT");
    case QMetaType::QByteArray:
        return QStringLiteral("BLOB");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("REAL");
    default:
        // Any type not listed, bool and the integer types among them, gets an INTEGER column.
        return QStringLiteral("INTEGER");
    }
}

// The hidden key of every table: never reused, so a stale record never reads another row.
const QString keyColumn = QStringLiteral("_id");

} // namespace

Database::Database(const QString& path)
    : m_path(path)
{
}

Database::~Database()
{
    // Rolling back first gives the records added in the open write their -1 row id before the
    // connection closes.
    if (m_inWrite)
        cancelWrite();
    // m_db is null when sqlite3_open_v2 gave no handle; sqlite3_close_v2 does nothing then.
    sqlite3_close_v2(m_db);
    auto& databases = openDatabases();
    auto it = databases.find(m_path);
    // Only an expired entry is erased, because the path may already name a newer Database that is
    // still alive.
    if (it != databases.end() && it->expired())
        databases.erase(it);
}

Database::Opened Database::open(const QString& path, const QList<const QMetaObject*>& recordClasses)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Opening a path that is already open answers the same object and only brings its tables up to
    // date for the classes given.
    if (std::shared_ptr<Database> existing = openDatabases().value(absolute).lock()) {
        if (!existing->prepareSchema(recordClasses))
            return {nullptr, existing->lastError(), existing->lastErrorIsLock()};
        return {existing, QString()};
    }

    const QString cannotOpen = QStringLiteral("Cannot open the database \"%1\": %2").arg(absolute);
    if (QFileInfo(absolute).isDir())
        return {nullptr, cannotOpen.arg(QStringLiteral("it is a folder"))};
    std::shared_ptr<Database> database(new Database(absolute));
    const QByteArray file = QFile::encodeName(absolute);
    // NOMUTEX fits the rule that a Database is used on the main thread only. The file is created
    // when absent.
    const int rc = sqlite3_open_v2(file.constData(), &database->m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle that carries SQLite's message; without one, only
        // the text of the result code is left.
        const QString reason = database->m_db ? QString::fromUtf8(sqlite3_errmsg(database->m_db))
                                              : QString::fromUtf8(sqlite3_errstr(rc));
        platform::systemLog(platform::logStore(), cannotOpen.arg(reason));
        return {nullptr, cannotOpen.arg(reason)};
    }
    // Extended result codes are turned on for every later statement on this connection.
    sqlite3_extended_result_codes(database->m_db, 1);
    // Another program may be writing: a short transaction of its own is waited for, a lock held
    // longer is told to the caller, never waited out on the window's thread.
    sqlite3_busy_timeout(database->m_db, lockWaitMs);
    // On failure the Database never enters the registry; its destructor closes the handle when
    // this function returns.
    if (!database->isIntact() || !database->prepareSchema(recordClasses)) {
        const QString error = cannotOpen.arg(database->m_lastError);
        platform::systemLog(platform::logStore(), error);
        return {nullptr, error, database->m_lastErrorIsLock};
    }
    openDatabases().insert(absolute, database);
    return {database, QString()};
}

QString Database::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(folder).filePath(QStringLiteral("default.sqlite"));
}

Database::Opened Database::defaultDatabase(const QList<const QMetaObject*>& recordClasses)
{
    const QString path = defaultPath();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return {nullptr, QStringLiteral("Cannot open the database \"%1\": the folder \"%2\" cannot be made")
                             .arg(path, folder)};
    return open(path, recordClasses);
}

bool Database::isIntact()
{
    // Only what SQLite's quick check can see: a damaged page, a broken link between pages. A file
    // that is not a database at all fails here too, with SQLite's own words for it.
    Statement check(m_db, QStringLiteral("PRAGMA quick_check(1)"));
    // quick_check(1) stops at the first problem, so there is one row: "ok" or one finding. A
    // statement error, such as a file that is not a database or is locked, goes to noteFailure
    // instead.
    const QString verdict = check.step() ? check.column(0).toString() : QString();
    if (!check.ok()) {
        noteFailure(check);
        return false;
    }
    if (verdict != QLatin1String("ok")) {
        m_lastErrorIsLock = false;
        // SQLite heads its finding with the schema's name on a line of its own.
        m_lastError = QStringLiteral("the file is damaged (%1)").arg(verdict.section(QLatin1Char('\n'), -1));
        return false;
    }
    return true;
}

bool Database::prepareSchema(const QList<const QMetaObject*>& recordClasses)
{
    // Inside an open write, the caller's transaction carries the new tables; the format version is
    // neither checked nor stamped here.
    if (m_inWrite) {
        for (const QMetaObject* recordClass : recordClasses)
            if (!ensureTable(*recordClass))
                return false;
        return true;
    }
    // A deferred transaction: a file whose tables are up to date is only read, so a read-only
    // file still opens.
    if (!exec(QStringLiteral("BEGIN")))
        return false;
    Statement version(m_db, QStringLiteral("PRAGMA user_version"));
    const int fileVersion = version.step() ? int(version.columnInt(0)) : -1;
    if (!version.ok()) {
        exec(QStringLiteral("ROLLBACK"));
        noteFailure(version);
        return false;
    }
    // A file of a newer format is left untouched: the transaction is rolled back before anything
    // is written.
    if (fileVersion > formatVersion) {
        exec(QStringLiteral("ROLLBACK"));
        m_lastErrorIsLock = false;
        m_lastError = QStringLiteral("it was written by a newer version of the application (storage format %1)")
                          .arg(fileVersion);
        return false;
    }
    bool ok = true;
    for (const QMetaObject* recordClass : recordClasses)
        ok = ok && ensureTable(*recordClass);
    // Example: with formatVersion 3 and a file at 2, the tables are ensured and then user_version
    // becomes 3 in the same transaction. A new file reads 0 and is stamped the same way.
    if (ok && fileVersion < formatVersion)
        ok = exec(QStringLiteral("PRAGMA user_version = %1").arg(formatVersion));
    if (!ok) {
        // ROLLBACK goes through exec, which overwrites the error if it fails; saving and restoring
        // it keeps the first cause for the caller.
        const QString error = m_lastError;
        const bool locked = m_lastErrorIsLock;
        exec(QStringLiteral("ROLLBACK"));
        m_lastError = error;
        m_lastErrorIsLock = locked;
        return false;
    }
    // The transaction writes only if a table, column or version was added; otherwise the COMMIT
    // ends a read.
    return exec(QStringLiteral("COMMIT"));
}

bool Database::ensureTable(const QMetaObject& recordClass)
{
    const QString table = Record::tableName(recordClass);
    QStringList existing;
    Statement info(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    // Column 1 of table_info is the column's name. A missing table gives no rows, so an empty list
    // means the table must be created.
    while (info.step())
        existing.append(info.column(1).toString());
    if (!info.ok()) {
        noteFailure(info);
        return false;
    }
    const QList<QMetaProperty> fields = Record::schemaOf(recordClass);
    if (existing.isEmpty()) {
        // AUTOINCREMENT stops SQLite from handing out a deleted row's key again, which the rule on
        // keyColumn relies on.
        QStringList columns{quoteIdentifier(keyColumn) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")};
        for (const QMetaProperty& field : fields)
            columns.append(quoteIdentifier(QString::fromLatin1(field.name())) + QLatin1Char(' ') + columnType(field));
        if (!exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), columns.join(QStringLiteral(", ")))))
            return false;
        existing.append(keyColumn);
        for (const QMetaProperty& field : fields)
            existing.append(QString::fromLatin1(field.name()));
    } else {
        // Columns are only ever added: those of another schema keep their data.
        for (const QMetaProperty& field : fields) {
            const QString name = QString::fromLatin1(field.name());
            if (existing.contains(name))
                continue;
            if (!exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(quoteIdentifier(table), quoteIdentifier(name), columnType(field))))
                return false;
            existing.append(name);
        }
    }
    // m_columns lists every column the table now has, including those of no current field.
    // objects, add, removeAll, readField and rowIds use it to know that the table exists for this
    // connection.
    m_columns.insert(table, existing);
    return true;
}

bool Database::exec(const QString& sql)
{
    Statement statement(m_db, sql);
    if (!statement.run()) {
        noteFailure(statement);
        return false;
    }
    return true;
}

void Database::noteFailure(const Statement& statement)
{
    m_lastError = statement.error();
    m_lastErrorIsLock = statement.failedForLock();
}

bool Database::fail(const QString& what, const QString& reason)
{
    m_lastError = reason;
    // Each failure is logged with what was being done. m_lastErrorIsLock is left as the caller or
    // noteFailure set it.
    platform::systemLog(platform::logStore(), QStringLiteral("Database \"%1\": %2 failed: %3").arg(m_path, what, reason));
    return false;
}

void Database::changed()
{
    ++m_changeCount;
    Q_EMIT didChange();
}

bool Database::beginWrite()
{
    if (m_inWrite) {
        m_lastErrorIsLock = false;
        return fail(QStringLiteral("beginning a write"), QStringLiteral("a write transaction is already open"));
    }
    // IMMEDIATE takes the write lock at once, so another writer shows up here, after the busy
    // timeout, rather than halfway through the work.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("beginning a write"), m_lastError);
    m_inWrite = true;
    m_changedInWrite = false;
    return true;
}

bool Database::commitWrite()
{
    if (!m_inWrite) {
        m_lastErrorIsLock = false;
        return fail(QStringLiteral("committing"), QStringLiteral("no write transaction is open"));
    }
    if (!exec(QStringLiteral("COMMIT"))) {
        const QString reason = m_lastError;
        const bool locked = m_lastErrorIsLock;
        // cancelWrite's ROLLBACK runs through exec and may overwrite the error, so the COMMIT's
        // cause is saved and reported.
        cancelWrite();
        m_lastErrorIsLock = locked;
        return fail(QStringLiteral("committing"), reason);
    }
    m_inWrite = false;
    m_addedInWrite.clear();
    // didChange fires only after the commit, so observers read committed rows.
    if (m_changedInWrite)
        changed();
    return true;
}

void Database::cancelWrite()
{
    if (!m_inWrite)
        return;
    exec(QStringLiteral("ROLLBACK"));
    m_inWrite = false;
    // The key of a row added and rolled back may be given out again: its records stand for no row.
    for (const QPointer<Record>& record : std::as_const(m_addedInWrite))
        if (record)
            record->m_rowId = -1;
    m_addedInWrite.clear();
    // Rows may have come and gone: the lists read again.
    if (m_changedInWrite)
        changed();
}

bool Database::write(const std::function<void()>& block)
{
    if (!beginWrite())
        return false;
    // The block runs inside the transaction, so every add, remove and writeField it makes joins
    // this one write through inWrite.
    block();
    return commitWrite();
}

bool Database::inWrite(const std::function<bool()>& work)
{
    if (m_inWrite) {
        const bool ok = work();
        // Within an outer write, a failed piece is not rolled back here; the outer caller decides.
        // Only a success marks the write as changed.
        m_changedInWrite = m_changedInWrite || ok;
        return ok;
    }
    if (!beginWrite())
        return false;
    if (!work()) {
        const QString reason = m_lastError;
        const bool locked = m_lastErrorIsLock;
        // The rollback can overwrite the error, so the work's own cause and lock flag are put
        // back.
        cancelWrite();
        m_lastError = reason;
        m_lastErrorIsLock = locked;
        return false;
    }
    // This is set before commitWrite, which emits didChange only when it is true.
    m_changedInWrite = true;
    return commitWrite();
}

bool Database::add(Record& record)
{
    if (record.m_database) {
        m_lastErrorIsLock = false;
        // A record already in this database is added again as a no-op success; a record of another
        // database fails.
        return record.m_database.get() == this
            || fail(QStringLiteral("adding a record"), QStringLiteral("it belongs to another database"));
    }
    const QMetaObject& recordClass = *record.metaObject();
    const QString table = Record::tableName(recordClass);
    qint64 rowId = 0;
    const bool ok = inWrite([&] {
        // A table for a class not passed to open() is created on first use, inside the same write.
        if (!m_columns.contains(table) && !ensureTable(recordClass))
            return false;
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const QMetaProperty& field : Record::schemaOf(recordClass)) {
            const QString name = QString::fromLatin1(field.name());
            names.append(quoteIdentifier(name));
            marks.append(QStringLiteral("?"));
            // A field the record never set reads as an invalid QVariant from m_values.
            values.append(record.m_values.value(name));
        }
        Statement insert(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", "))));
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values[i]);
        if (!insert.run()) {
            noteFailure(insert);
            return false;
        }
        // Read inside the transaction right after the INSERT, the last rowid is this row's key.
        rowId = sqlite3_last_insert_rowid(m_db);
        return true;
    });
    if (!ok)
        return fail(QStringLiteral("adding a record"), m_lastError);
    record.m_database = shared_from_this();
    record.m_rowId = rowId;
    // The pending values have been written to the row, so the record drops its copies.
    record.m_values.clear();
    // A record is remembered only inside a caller's open write, so that a rollback can detach it;
    // a transaction that inWrite made itself has already committed by this point.
    if (m_inWrite)
        m_addedInWrite.append(&record);
    return true;
}

bool Database::remove(Record& record)
{
    if (record.m_database.get() != this)
        return fail(QStringLiteral("removing a record"), QStringLiteral("it does not belong to this database"));
    const QString table = Record::tableName(*record.metaObject());
    const bool ok = inWrite([&] {
        // rowid is an alias of the INTEGER PRIMARY KEY column _id.
        Statement erase(m_db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table)));
        erase.bind(1, record.m_rowId);
        if (!erase.run()) {
            noteFailure(erase);
            return false;
        }
        return true;
    });
    // A DELETE that matches no row is no error, so removing a row that is already gone succeeds.
    return ok || fail(QStringLiteral("removing a record"), m_lastError);
}

bool Database::removeAll(const QMetaObject& recordClass)
{
    const QString table = Record::tableName(recordClass);
    const bool ok = inWrite([&] {
        if (!m_columns.contains(table) && !ensureTable(recordClass))
            return false;
        return exec(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table)));
    });
    return ok || fail(QStringLiteral("removing every record of ") + table, m_lastError);
}

std::unique_ptr<Results> Database::objects(const QMetaObject& recordClass)
{
    const QString table = Record::tableName(recordClass);
    // The Results object is returned even when the table could not be made; the failure is logged
    // and left in m_lastError.
    if (!m_columns.contains(table) && !inWrite([&] { return ensureTable(recordClass); }))
        fail(QStringLiteral("making the table ") + table, m_lastError);
    return std::unique_ptr<Results>(new Results(shared_from_this(), recordClass));
}

bool Database::containsRow(const QMetaObject* recordClass, qint64 rowId)
{
    Statement find(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?")
                             .arg(quoteIdentifier(Record::tableName(*recordClass))));
    find.bind(1, rowId);
    // step() is true only when a row matches; a failed query also reads as no row.
    return find.step();
}

QVariant Database::readField(const QMetaObject* recordClass, qint64 rowId, const QString& property)
{
    const QString table = Record::tableName(*recordClass);
    // A property that is not among the table's known columns reads as an invalid QVariant without
    // a query; so does any property of a table not prepared on this connection.
    if (!m_columns.value(table).contains(property))
        return QVariant();
    Statement read(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                             .arg(quoteIdentifier(property), quoteIdentifier(table)));
    read.bind(1, rowId);
    // A missing row and a failed query both give an invalid QVariant; only the failure is logged.
    if (!read.step()) {
        if (!read.ok())
            fail(QStringLiteral("reading ") + property, read.error());
        return QVariant();
    }
    return read.column(0);
}

bool Database::writeField(const QMetaObject* recordClass, qint64 rowId, const QString& property, const QVariant& value)
{
    const QString table = Record::tableName(*recordClass);
    const bool ok = inWrite([&] {
        Statement update(m_db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                   .arg(quoteIdentifier(table), quoteIdentifier(property)));
        update.bind(1, value).bind(2, rowId);
        if (!update.run()) {
            noteFailure(update);
            return false;
        }
        return true;
    });
    return ok || fail(QStringLiteral("writing ") + property, m_lastError);
}

bool Database::rowIds(const QMetaObject& recordClass, QList<qint64>& ids)
{
    ids.clear();
    const QString table = Record::tableName(recordClass);
    // A table not prepared on this connection counts as empty without a query.
    if (!m_columns.contains(table))
        return true;
    // Keys only grow, so ordering by rowid lists the records in the order they were added.
    Statement all(m_db, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteIdentifier(table)));
    while (all.step())
        ids.append(all.columnInt(0));
    if (!all.ok()) {
        // A failed read leaves the list empty rather than partial.
        ids.clear();
        return fail(QStringLiteral("reading the records of ") + table, all.error());
    }
    return true;
}

} // namespace platform::store
