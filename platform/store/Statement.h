#pragma once
// One prepared SQLite statement with its values bound by position, never spliced into the text.
// Table and column names, which SQLite cannot bind, go through quoteIdentifier.
//
// Ownership: the statement is finalised with the object; it must not outlive its connection.
// Threads: the thread that uses its connection.

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

// A name as an SQL identifier: in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString& name);

// Whether a value stands for an absent (NULL) field: invalid, or a null text or byte array.
bool isAbsent(const QVariant& value);

class Statement {
public:
    // Prepares sql on db; ok() tells whether it worked and error() why not.
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr && m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Whether it failed because another connection holds the file (SQLite's "busy" or "locked",
    // past the connection's wait): the same statement may work once the other lets go.
    bool failedForLock() const { return m_failedForLock; }

    // Binds value to the 1-based position: a null QVariant as NULL, texts as TEXT, byte arrays as
    // BLOB (an empty one as an empty BLOB), numbers and flags as INTEGER or REAL.
    Statement& bind(int position, const QVariant& value);

    // Runs the statement one step: true while it yields a row. A failure sets error().
    bool step();
    // Runs it to the end; false (with error()) on failure.
    bool run();

    // The column of the current row: NULL as a null QVariant, TEXT as QString, BLOB as QByteArray,
    // INTEGER as qint64, REAL as double.
    QVariant column(int index) const;
    qint64 columnInt(int index) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_error;
    bool m_failedForLock = false;

    void noteFailure();
};

} // namespace platform::store
