#pragma once
// The base of the object-model layer's record classes. A record class derives from Record, declares
// its fields as Q_PROPERTYs (QString for text, QByteArray for bytes, qint64, double or bool) and a
// Q_INVOKABLE constructor taking a parent; its properties, in declaration order, are its table's
// columns, and every field may be absent (a null text or byte array reads as NULL and back).
//
// A record on its own (unmanaged) holds its values itself. Once added to a database, or when read
// from one, it is managed: its getters read its row and its setters write it, so every object
// for the same row sees the same values. A managed record whose row is gone (deleted, or added in
// a cancelled transaction) is invalidated: it reads every field as absent and ignores writes.
//
// Ownership: a managed record keeps its database open (shared). Threads: the database's thread.

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <QVariantHash>
#include <memory>

namespace platform::store {

class Database;

class Record : public QObject {
    Q_OBJECT
public:
    explicit Record(QObject* parent = nullptr);
    ~Record() override;

    bool isManaged() const { return m_database != nullptr; }
    bool isInvalidated() const;
    Database* database() const { return m_database.get(); }
    // The row that a managed record stands for; 0 when unmanaged.
    qint64 rowId() const { return m_rowId; }

    // The fields of a record class: the properties that it and its bases below Record declare, in
    // declaration order.
    static QList<QMetaProperty> schemaOf(const QMetaObject& recordClass);
    // The table of a record class: its class name without namespaces.
    static QString tableName(const QMetaObject& recordClass);

protected:
    // Reads or writes a field by property name. A managed record's write outside a write
    // transaction is committed at once; a failed write is logged and reported by the database.
    QVariant value(const char* property) const;
    void setValue(const char* property, const QVariant& value);

private:
    friend class Database;
    friend class Results;
    // The property's value converted to its declared type; absent when it cannot be.
    static QVariant asPropertyType(const QMetaProperty& property, const QVariant& value);

    std::shared_ptr<Database> m_database;
    qint64 m_rowId = 0;
    QVariantHash m_values;
};

} // namespace platform::store
