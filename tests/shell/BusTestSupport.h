#pragma once
// Questions to the media-player interface over a session-bus connection of the test's own (a real
// round trip through the bus daemon), answered while the main thread's event loop runs.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace bustest {

inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// A connection of its own to the session bus; not connected when there is no bus.
QDBusConnection clientConnection();
// Calls method on service's player object with arguments and waits for the reply (an error reply
// on failure).
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& method,
                  const QVariantList& arguments = {});
// Sets a property of service's player object; the reply.
QDBusMessage setProperty(const QDBusConnection& bus, const QString& service, const QString& interface,
                         const QString& name, const QVariant& value);
// A property of service's player object; invalid when it cannot be read.
QVariant property(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& name);
QVariantMap metadata(const QDBusConnection& bus, const QString& service);
// A dictionary as the bus hands it over (a{sv}, possibly still marshalled) as a map.
QVariantMap toMap(const QVariant& value);
// The media-player bus name that process pid holds; empty when none.
QString serviceOfProcess(const QDBusConnection& bus, qint64 pid);

// The player interface's signals that service sends, as a connection of the test's own receives
// them: each PropertiesChanged's changed properties, and each Seeked's position.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    SignalRecorder(const QDBusConnection& bus, const QString& service);
    bool isWatching() const { return m_watching; }
    // Waits until a PropertiesChanged received since the last clear() carries name with a value
    // that accept takes.
    bool waitForChange(const QString& name, const std::function<bool(const QVariant&)>& accept, int timeoutMs = 10000) const;
    // Waits until a Seeked received since the last clear() carries a position within toleranceUs
    // of positionUs.
    bool waitForSeeked(qlonglong positionUs, qlonglong toleranceUs, int timeoutMs = 10000) const;
    void clear();
    const QList<QVariantMap>& changes() const { return m_changes; }
    const QList<qlonglong>& seeks() const { return m_seeks; }

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage& message);
    void seeked(const QDBusMessage& message);

private:
    QList<QVariantMap> m_changes;
    QList<qlonglong> m_seeks;
    bool m_watching = false;
};

} // namespace bustest
