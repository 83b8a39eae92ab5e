#include "BusTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

namespace bustest {

QDBusConnection clientConnection()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("velmora-test-client"));
}

namespace {

QDBusMessage send(const QDBusConnection& bus, const QDBusMessage& message)
{
    QDBusPendingCall pending = bus.asyncCall(message, 20000);
    QTest::qWaitFor([&] { return pending.isFinished(); }, 25000);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

} // namespace

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& method)
{
    return send(bus, QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"), interface, method));
}

QVariant property(const QDBusConnection& bus, const QString& service, const QString& interface, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = send(bus, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QVariantMap metadata(const QDBusConnection& bus, const QString& service)
{
    const QVariant value = property(bus, service, playerInterface, QStringLiteral("Metadata"));
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QString serviceOfProcess(const QDBusConnection& bus, qint64 pid)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return {};
    const QStringList names = daemon->registeredServiceNames().value();
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.velmora")) && daemon->servicePid(name).value() == uint(pid))
            return name;
    return {};
}

} // namespace bustest
