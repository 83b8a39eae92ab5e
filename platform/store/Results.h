#pragma once
// A live result list of the object-model layer: every record of one class in one database, in the
// order added. It follows later writes: after each committed change of its database it reads its
// rows again and says so through changed(), so a holder never asks twice. Rows that cannot be read
// (another process holds the file locked) make an empty list with lastError() saying why; they are
// read again at the next question, so the list comes back once the file can be read.
//
// Ownership: the list keeps its database open (shared); the records it hands out are new managed
// objects owned by the caller. Threads: the database's thread.

#include <QObject>
#include <QList>
#include <QString>
#include <memory>

namespace platform::store {

class Database;
class Record;

class Results : public QObject {
    Q_OBJECT
public:
    ~Results() override;

    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    // The record at index as a new managed object of the list's class; null when out of range.
    std::unique_ptr<Record> objectAt(qsizetype index) const;
    template <class T>
    std::unique_ptr<T> at(qsizetype index) const
    {
        std::unique_ptr<Record> record = objectAt(index);
        if (!qobject_cast<T*>(record.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(record.release()));
    }

    // Why the rows could not be read at the last question (count, objectAt); empty when they were.
    QString lastError() const;

    Database* database() const { return m_database.get(); }
    const QMetaObject& recordClass() const { return m_recordClass; }

Q_SIGNALS:
    // The rows may have changed: read them again.
    void changed();

private:
    friend class Database;
    Results(std::shared_ptr<Database> database, const QMetaObject& recordClass);
    void refreshIfNeeded() const;

    std::shared_ptr<Database> m_database;
    const QMetaObject& m_recordClass;
    mutable QList<qint64> m_rowIds;
    mutable quint64 m_seenChange = 0;
    mutable bool m_read = false;
    mutable QString m_error;
};

} // namespace platform::store
