/*
 * Wraps one SQLite statement through its life: it is prepared once, values are bound by position,
 * it is stepped, then its columns are read. Any failure stores SQLite's message once in m_error,
 * and ok() turns false. After that, step does nothing and run reports false. The callers bind in
 * order, then call step or run, and read columns only while step has just returned true.
 * quoteIdentifier and isAbsent are the shared rules for names and for NULLs.
 */
#include "platform/store/Statement.h"

#include <QByteArray>
#include <sqlite3.h>

namespace platform::store {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // For example, a"b becomes "a""b", so a name can never end the identifier early.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isAbsent(const QVariant& value)
{
    // Qt 6's QVariant::isNull no longer looks inside: a null text or byte array is absent too.
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isNull();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isNull();
    return false;
}

Statement::Statement(sqlite3* db, const QString& sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK) {
        noteFailure();
        // A failed prepare may still have set m_statement. Finalising it and clearing it makes
        // ok() false and leaves nothing for the destructor.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement& Statement::bind(int position, const QVariant& value)
{
    if (!m_statement)
        return *this;
    int rc = SQLITE_OK;
    if (isAbsent(value)) {
        rc = sqlite3_bind_null(m_statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must do because the local
            // QByteArray dies at the end of this case.
            rc = sqlite3_bind_blob64(m_statement, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // A bool binds as INTEGER 0 or 1.
            rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, position, value.toDouble());
            break;
        // Every other type, QString included, is bound as its toString() text in UTF-8.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, position, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    // Only the first failed bind is kept, so error() names the cause rather than a later
    // consequence.
    if (rc != SQLITE_OK && m_error.isEmpty())
        noteFailure();
    return *this;
}

bool Statement::step()
{
    if (!ok())
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE means the statement finished, so it returns false with no error. Any other code
    // is a failure.
    if (rc != SQLITE_DONE)
        noteFailure();
    return false;
}

void Statement::noteFailure()
{
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db) & 0xff; // the primary code of an extended one
    // For example, the extended SQLITE_BUSY_SNAPSHOT masks down to SQLITE_BUSY and counts as a
    // lock.
    m_failedForLock = code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool Statement::run()
{
    // Each row that is produced is thrown away. This is for statements that write or whose rows
    // are not needed.
    while (step()) {
    }
    // After the loop, ok() tells apart a clean SQLITE_DONE from a failure that step recorded.
    return ok();
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
        const int size = sqlite3_column_bytes(m_statement, index);
        // An empty BLOB stays an empty (not a null) byte array.
        return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

qint64 Statement::columnInt(int index) const
{
    // This does no type check. SQLite converts NULL to 0 and converts text as it converts any
    // value.
    return sqlite3_column_int64(m_statement, index);
}

} // namespace platform::store
