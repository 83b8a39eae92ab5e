/*
 * Serves the file read in the constructor to every HTTP request, on a thread of its own. The
 * constructor reads the body, binds a loopback port and wires each new connection's readyRead to
 * serve, then moves the server to the thread and starts it. serve waits for a whole request head,
 * records its path, and answers with the body, or with its tail from a requested start byte, then
 * closes the connection. The destructor stops the thread, whose end deletes the server.
 */
#include "LoopbackHttpServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer(const QString& filePath)
{
    QFile file(filePath);
    // A file that can't be opened leaves the body empty, so every answer carries no bytes.
    if (file.open(QIODevice::ReadOnly))
        m_body = file.readAll();
    m_server = new QTcpServer;
    // Port 0 lets the system pick a free port; it is read here, before the thread starts, so
    // port() and hostAndPort() need no lock.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        }
    });
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_server->moveToThread(&m_thread);
    m_thread.start();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QStringList LoopbackHttpServer::requestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_paths;
}

void LoopbackHttpServer::serve(QTcpSocket* socket)
{
    // peek leaves the bytes in the socket, so a head split over several reads is seen whole on a
    // later readyRead; only once the blank line has arrived are they taken out.
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains("\r\n\r\n"))
        return;
    socket->readAll();
    const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
    {
        std::lock_guard lock(m_mutex);
        m_paths << QString::fromUtf8(firstLine.value(1));
    }

    qint64 start = 0;
    // Only the start of a range is read: a given end is ignored, and the rest of the body is
    // always sent.
    const QRegularExpressionMatch range =
        QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-"), QRegularExpression::CaseInsensitiveOption)
            .match(QString::fromLatin1(request));
    if (range.hasMatch())
        start = std::min<qint64>(range.captured(1).toLongLong(), m_body.size());
    const QByteArray part = m_body.mid(start);
    QByteArray head = range.hasMatch() ? QByteArray("HTTP/1.1 206 Partial Content\r\n") : QByteArray("HTTP/1.1 200 OK\r\n");
    head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
    head += "Content-Length: " + QByteArray::number(part.size()) + "\r\n";
    if (range.hasMatch())
        head += "Content-Range: bytes " + QByteArray::number(start) + "-" + QByteArray::number(m_body.size() - 1) + "/"
            + QByteArray::number(m_body.size()) + "\r\n";
    head += "\r\n";
    socket->write(head + part);
    socket->disconnectFromHost();
}
