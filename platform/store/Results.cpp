/*
 * Serves one database's rows of one record class. The list caches the row keys and stamps them
 * with the database's changeCount(). count and objectAt read the keys again only when the stamp is
 * stale or the last read failed. Each committed change re-emits the database's didChange as this
 * list's changed().
 */
#include "platform/store/Results.h"

#include "platform/store/Database.h"
#include "platform/store/Record.h"

namespace platform::store {

Results::Results(std::shared_ptr<Database> database, const QMetaObject& recordClass)
    : m_database(std::move(database))
    , m_recordClass(recordClass)
{
    // The connection is signal to signal, so changed() fires on every commit, even one that
    // touched other tables.
    connect(m_database.get(), &Database::didChange, this, &Results::changed);
}

Results::~Results() = default;

void Results::refreshIfNeeded() const
{
    if (m_read && m_seenChange == m_database->changeCount())
        return;
    // A failed read leaves m_read false, so the next question tries again even when no commit has
    // happened since.
    m_read = m_database->rowIds(m_recordClass, m_rowIds);
    m_error = m_read ? QString() : m_database->lastError();
    m_seenChange = m_database->changeCount();
}

QString Results::lastError() const
{
    return m_error;
}

qsizetype Results::count() const
{
    refreshIfNeeded();
    return m_rowIds.size();
}

std::unique_ptr<Record> Results::objectAt(qsizetype index) const
{
    refreshIfNeeded();
    if (index < 0 || index >= m_rowIds.size())
        return nullptr;
    // This needs the class's Q_INVOKABLE constructor that takes a parent. Without one, newInstance
    // gives null and the cast fails below.
    QObject* made = m_recordClass.newInstance(Q_ARG(QObject*, nullptr));
    auto* record = qobject_cast<Record*>(made);
    if (!record) {
        delete made;
        return nullptr;
    }
    // The friend access makes the record managed without touching the file. Its row is the key
    // from the last refresh and is not checked to still exist.
    record->m_database = m_database;
    record->m_rowId = m_rowIds[index];
    return std::unique_ptr<Record>(record);
}

} // namespace platform::store
