#pragma once
// A small HTTP server on the loopback address that serves one file at every path, with byte
// ranges, as a web server serves a video; it records the paths asked for. It runs on a thread of
// its own, since the player may read from it while the main thread waits for the player.
//
// The server listens, and its port and body are set, before its thread starts; afterwards the two
// threads share only the recorded paths, under a lock.

#include <QByteArray>
#include <QStringList>
#include <QThread>
#include <mutex>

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
    // Made here, then moved to the server's thread, which deletes it as it ends.
    QTcpServer* m_server = nullptr;
    QByteArray m_body;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QStringList m_paths;
};
