#pragma once
// One running instance per user: the first launch listens on a local socket; a later launch hands
// its arguments to it and exits. The socket lives in the user's runtime folder (XDG_RUNTIME_DIR,
// readable by that user only) and is made user-only itself. A socket left behind by a crashed run
// answers no connection: it is detected as stale and replaced.
//
// Messages are a length-checked QStringList; the receiver answers each with one byte once it has
// read it, so a sender that exits afterwards never loses its message. Nothing in a message is run
// or interpreted here: the receiver's owner decides what its texts mean.
//
// Ownership: the server and its connections are children of this object. Main thread only (the
// sender blocks it while it waits for the answer, which is bounded by the timeout).

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace platform::desktop {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: the full path of the socket; defaultSocketPath() for the application's own.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // <runtime folder>/<name>.socket, the runtime folder being the user's own.
    static QString defaultSocketPath(const QString& name);

    // Hands arguments to the running instance. True when one took them (within timeoutMs); false
    // when none runs (or a stale socket is all there is).
    bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 10000) const;

    // Becomes the running instance: listens for later launches, replacing a stale socket. False
    // (with the reason in *error) when the socket cannot be made, or another instance has it.
    bool listen(QString* error = nullptr);
    bool isListening() const;
    const QString& socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch's arguments, in its order.
    void argumentsReceived(const QStringList& arguments);

private:
    void readMessage(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace platform::desktop
