/*
 * Gives a record its field access in one of two modes. An unmanaged record keeps its values in
 * m_values, keyed by property name. A managed one has m_database and m_rowId set and sends every
 * read and write to its database's readField and writeField for that row. asPropertyType converts
 * values both on the way in and on the way out, so the caller always gets the property's declared
 * type or an absent value.
 */
#include "platform/store/Record.h"

#include "platform/store/Database.h"
#include "platform/store/Statement.h"

namespace platform::store {

Record::Record(QObject* parent)
    : QObject(parent)
{
}

Record::~Record() = default;

bool Record::isInvalidated() const
{
    // An unmanaged record is never invalidated. A managed one asks the database on every call
    // whether its row still exists, which is one query per call.
    return m_database && !m_database->containsRow(metaObject(), m_rowId);
}

QList<QMetaProperty> Record::schemaOf(const QMetaObject& recordClass)
{
    QList<QMetaProperty> fields;
    // Starting at Record's own property count skips QObject's properties, such as objectName, and
    // anything Record declares. Only the subclasses' properties become columns, in declaration
    // order.
    for (int i = Record::staticMetaObject.propertyCount(); i < recordClass.propertyCount(); ++i)
        fields.append(recordClass.property(i));
    return fields;
}

QString Record::tableName(const QMetaObject& recordClass)
{
    const QString name = QString::fromLatin1(recordClass.className());
    // When the name has no colon, lastIndexOf gives -1 and mid(0) keeps the whole name.
    // "a::b::Note" gives "Note".
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QVariant Record::asPropertyType(const QMetaProperty& property, const QVariant& value)
{
    if (isAbsent(value))
        return QVariant();
    if (value.metaType() == property.metaType())
        return value;
    // A file written by another schema may hold another kind of value in the column.
    QVariant converted = value;
    // A TEXT column read into a QByteArray property is taken as its UTF-8 bytes rather than left
    // to QVariant's conversion.
    if (property.metaType().id() == QMetaType::QByteArray && value.typeId() == QMetaType::QString)
        return QVariant(value.toString().toUtf8());
    // Any other mismatch, such as a qint64 column for a QString property, goes through
    // QVariant::convert. A value that cannot be converted reads as absent.
    if (!converted.convert(property.metaType()))
        return QVariant();
    return converted;
}

QVariant Record::value(const char* property) const
{
    const int index = metaObject()->indexOfProperty(property);
    // An unknown property name reads as a null QVariant, whether or not the record is managed.
    if (index < 0)
        return QVariant();
    const QMetaProperty field = metaObject()->property(index);
    if (!m_database)
        return m_values.value(QString::fromLatin1(property));
    return asPropertyType(field, m_database->readField(metaObject(), m_rowId, QString::fromLatin1(property)));
}

void Record::setValue(const char* property, const QVariant& value)
{
    const int index = metaObject()->indexOfProperty(property);
    // An unknown property name is ignored without any report.
    if (index < 0)
        return;
    const QVariant stored = asPropertyType(metaObject()->property(index), value);
    if (!m_database) {
        m_values.insert(QString::fromLatin1(property), stored);
        return;
    }
    // The result of writeField is not returned here. A failure shows only through the database's
    // lastError() and its log.
    m_database->writeField(metaObject(), m_rowId, QString::fromLatin1(property), stored);
}

} // namespace platform::store
