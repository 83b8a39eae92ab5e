#pragma once
// The playlist record: one entry of the playlist in the default database. Its five properties, in
// this order, are the columns of its table; every one may be absent (a null text or byte array).
// Texts are copied on set (QString's value semantics), the bytes likewise.
//
// Ownership and threads: as every record of platform/store (Record.h).

#include "platform/store/Record.h"

#include <QByteArray>
#include <QString>

class VideoInfomation : public platform::store::Record {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString totalTime READ totalTime WRITE setTotalTime)
    Q_PROPERTY(QString size READ size WRITE setSize)
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QByteArray urlData READ urlData WRITE setUrlData)
public:
    Q_INVOKABLE explicit VideoInfomation(QObject* parent = nullptr);

    QString title() const { return value("title").toString(); }
    void setTitle(const QString& title) { setValue("title", title); }
    QString totalTime() const { return value("totalTime").toString(); }
    void setTotalTime(const QString& totalTime) { setValue("totalTime", totalTime); }
    QString size() const { return value("size").toString(); }
    void setSize(const QString& size) { setValue("size", size); }
    QString url() const { return value("url").toString(); }
    void setUrl(const QString& url) { setValue("url", url); }
    QByteArray urlData() const { return value("urlData").toByteArray(); }
    void setUrlData(const QByteArray& urlData) { setValue("urlData", urlData); }
};
