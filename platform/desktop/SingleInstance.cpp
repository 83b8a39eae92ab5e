#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace platform::desktop {

namespace {

constexpr quint32 messageMagic = 0x564c4d31; // "VLM1"
// No launch has that much to say; a longer message is not ours.
constexpr quint32 maxMessageBytes = 1u << 20;
constexpr char answer = 1;

QByteArray encode(const QStringList& arguments)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << arguments;
    QByteArray message;
    QDataStream header(&message, QIODevice::WriteOnly);
    header.setVersion(QDataStream::Qt_6_4);
    header << messageMagic << quint32(body.size());
    return message + body;
}

// "host:number.screen" without ".screen": the screens of one X display belong to one session, and
// ":0" and ":0.0" name the same one. "unix:0" is ":0" reached the same way.
QString xDisplayWithoutScreen(const QString& display)
{
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    return host + QLatin1Char(':') + number;
}

// A relative $WAYLAND_DISPLAY names a socket in the runtime folder, which is where an absolute one
// points as well.
QString waylandSocket(const QProcessEnvironment& environment)
{
    const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    if (QDir::isAbsolutePath(display))
        return QDir::cleanPath(display);
    return QDir::cleanPath(environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QLatin1Char('/') + display);
}

// The audit login session the kernel keeps for this process; empty outside one (the value is then
// (uint32_t)-1) and where the kernel keeps none.
QString kernelLoginSession()
{
    QFile file(QStringLiteral("/proc/self/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString id = QString::fromLatin1(file.readAll()).trimmed();
    return id == QLatin1String("4294967295") ? QString() : id;
}

} // namespace

QString SingleInstance::handOverKey(const QString& platformName, const QProcessEnvironment& environment)
{
    QString display = platformName;
    if (platformName.startsWith(QLatin1String("wayland")))
        display = QStringLiteral("wayland ") + waylandSocket(environment);
    else if (platformName == QLatin1String("xcb"))
        display = QStringLiteral("x11 ") + xDisplayWithoutScreen(environment.value(QStringLiteral("DISPLAY")));
    QString session = environment.value(QStringLiteral("XDG_SESSION_ID"));
    if (session.isEmpty())
        session = kernelLoginSession();
    return display + QStringLiteral(" session ") + session;
}

QString SingleInstance::socketFileName(const QString& name, const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return name + QLatin1Char('-') + QString::fromLatin1(digest) + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath(const QString& name, const QString& key)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(socketFileName(name, key));
}

bool SingleInstance::sendToRunningInstance(const QStringList& arguments, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance has the message once it answers.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char reply = 0;
    return socket.getChar(&reply) && reply == answer;
}

bool SingleInstance::listen(QString* error)
{
    if (m_server && m_server->isListening())
        return true;
    // Listening would take the name over from a live instance (the socket is made aside and moved
    // into place), so a live one is asked first. A socket file that no one answers on is what a
    // crashed run leaves behind: it is replaced.
    {
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(1000)) {
            if (error)
                *error = QStringLiteral("another instance listens on %1").arg(m_socketPath);
            return false;
        }
    }
    QDir().mkpath(QFileInfo(m_socketPath).absolutePath());
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
            readMessage(socket);
        }
    });
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < qint64(2 * sizeof(quint32)))
        return;
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_4);
    in.startTransaction();
    quint32 magic = 0;
    quint32 size = 0;
    in >> magic >> size;
    if (magic != messageMagic || size > maxMessageBytes) {
        in.abortTransaction();
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(size)) {
        in.rollbackTransaction();
        return;
    }
    QStringList arguments;
    in >> arguments;
    if (!in.commitTransaction()) {
        socket->abort();
        return;
    }
    socket->putChar(answer);
    socket->flush();
    Q_EMIT argumentsReceived(arguments);
}

} // namespace platform::desktop
