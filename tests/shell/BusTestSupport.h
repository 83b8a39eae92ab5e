#pragma once
// Questions to the media-player interface over a session-bus connection of the test's own (a real
// round trip through the bus daemon), answered while the main thread's event loop runs.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace bustest {

inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// A connection of its own to the session bus; not connected when there is no bus.
QDBusConnection clientConnection();
// Calls method on service's player object and waits for the reply (an error reply on failure).
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& method);
// A property of service's player object; invalid when it cannot be read.
QVariant property(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& name);
QVariantMap metadata(const QDBusConnection& bus, const QString& service);
// The media-player bus name that process pid holds; empty when none.
QString serviceOfProcess(const QDBusConnection& bus, qint64 pid);

} // namespace bustest
