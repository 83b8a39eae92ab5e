/*
 * Sends method calls and property reads and writes to a media-player service's object at
 * /org/mpris/MediaPlayer2 over the test's own session-bus connection. Each request goes out
 * asynchronously, and the event loop spins until the reply arrives or the wait ends. property
 * feeds metadata, and toMap turns a possibly still marshalled a{sv} dictionary into a map.
 * serviceOfProcess finds the velmora player bus name held by a process id. SignalRecorder
 * subscribes to PropertiesChanged and Seeked from one service and stores their payloads until
 * clear(); its wait methods poll those stored lists while the event loop keeps delivering signals.
 */
#include "BusTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>
#include <cstdlib>

namespace bustest {

QDBusConnection clientConnection()
{
    // A named connection apart from the application's own, so every request makes a real trip
    // through the bus daemon; asking again with the same name gives back the connection already
    // open.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("velmora-test-client"));
}

namespace {

QDBusMessage send(const QDBusConnection& bus, const QDBusMessage& message)
{
    // The bus gives up after 20 s, and the local wait of 25 s outlasts it, so a bus timeout
    // normally arrives as an error reply.
    QDBusPendingCall pending = bus.asyncCall(message, 20000);
    QTest::qWaitFor([&] { return pending.isFinished(); }, 25000);
    // Still unfinished after the wait: an empty message of type InvalidMessage, not an error
    // reply.
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

} // namespace

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& method,
                  const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
    message.setArguments(arguments);
    return send(bus, message);
}

QDBusMessage setProperty(const QDBusConnection& bus, const QString& service, const QString& interface,
                         const QString& name, const QVariant& value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set expects the value as a variant (signature v), hence the QDBusVariant wrapper
    // around it.
    set << interface << name << QVariant::fromValue(QDBusVariant(value));
    return send(bus, set);
}

QVariant property(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = send(bus, get);
    // Error replies and replies without arguments both give an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with a variant; unwrapping it gives the property value, which for dictionaries
    // may still be a QDBusArgument for toMap to demarshal.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QVariantMap metadata(const QDBusConnection& bus, const QString& service)
{
    return toMap(property(bus, service, playerInterface, QStringLiteral("Metadata")));
}

QVariantMap toMap(const QVariant& value)
{
    // Complex bus values such as a{sv} arrive as QDBusArgument and need qdbus_cast; anything else
    // goes through QVariant::toMap.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QString serviceOfProcess(const QDBusConnection& bus, qint64 pid)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return {};
    // Each name costs one servicePid round trip to the daemon.
    const QStringList names = daemon->registeredServiceNames().value();
    // Only names with the velmora player prefix are checked, and the first one whose owner pid
    // matches is returned.
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.velmora")) && daemon->servicePid(name).value() == uint(pid))
            return name;
    return {};
}

SignalRecorder::SignalRecorder(const QDBusConnection& bus, const QString& service)
{
    const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
    // connect is not const, so it is called on a copy of the handle.
    QDBusConnection connection = bus;
    // Watching holds only if both subscriptions succeed; && skips the Seeked subscription when the
    // first one fails.
    m_watching = connection.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)))
        && connection.connect(service, path, playerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(QDBusMessage)));
    // A round trip through the bus daemon: the match rules are in force once it answers.
    bustest::property(bus, service, rootInterface, QStringLiteral("Identity"));
}

bool SignalRecorder::waitForChange(const QString& name, const std::function<bool(const QVariant&)>& accept, int timeoutMs) const
{
    // Each poll rescans every change recorded since the last clear, so a matching signal that
    // arrived before this call counts too.
    return QTest::qWaitFor([&] {
        for (const QVariantMap& change : m_changes)
            if (change.contains(name) && accept(change.value(name)))
                return true;
        return false;
    }, timeoutMs);
}

bool SignalRecorder::waitForSeeked(qlonglong positionUs, qlonglong toleranceUs, int timeoutMs) const
{
    return QTest::qWaitFor([&] {
        // A position of 5000000 with a tolerance of 250000 accepts any Seeked between 4750000 and
        // 5250000 microseconds.
        for (qlonglong seek : m_seeks)
            if (std::llabs(seek - positionUs) <= toleranceUs)
                return true;
        return false;
    }, timeoutMs);
}

void SignalRecorder::clear()
{
    m_changes.clear();
    m_seeks.clear();
}

void SignalRecorder::propertiesChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // PropertiesChanged carries the interface, the changed dictionary and the invalidated names;
    // only changes on the player interface are kept, and the invalidated names are dropped.
    if (arguments.size() == 3 && arguments.at(0).toString() == playerInterface)
        m_changes << toMap(arguments.at(1));
}

void SignalRecorder::seeked(const QDBusMessage& message)
{
    // A Seeked without arguments is ignored.
    if (!message.arguments().isEmpty())
        m_seeks << message.arguments().first().toLongLong();
}

} // namespace bustest
