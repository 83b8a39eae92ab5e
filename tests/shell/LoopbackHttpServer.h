#pragma once
// A small HTTP server on the loopback address that serves one file at every path, with byte
// ranges, as a web server serves a video; it records the paths asked for. It runs on a thread of
// its own, since the player may read from it while the main thread waits for the player.

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QThread>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const QString& filePath);
    ~LoopbackHttpServer();

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString hostAndPort() const;
    QStringList requestedPaths() const;

private:
    void serve(QTcpSocket* socket);

    QThread m_thread;
    // Lives on the server's thread: the server is made and deleted there.
    QObject m_context;
    QTcpServer* m_server = nullptr;
    QByteArray m_body;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QStringList m_paths;
};
