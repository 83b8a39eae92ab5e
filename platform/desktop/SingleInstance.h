#pragma once
// One running instance per user, display and login session: the first launch listens on a local
// socket; a later launch hands its arguments to it and exits. The socket lives in the user's
// runtime folder (XDG_RUNTIME_DIR, readable by that user only) and is made user-only itself. Its
// name carries the hand-over key, the display and the login session the launch belongs to, so that
// a launch on another display or in another session (a second seat, a remote X session, a text
// console) opens a window of its own instead of sending its file to a window the user cannot see.
// A socket left behind by a crashed run answers no connection: it is detected as stale and
// replaced.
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
class QProcessEnvironment;

namespace platform::desktop {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: the full path of the socket; defaultSocketPath() for the application's own.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The display and login session of a launch made under environment, whose windows go to the
    // window system platformName names (QGuiApplication::platformName()): $WAYLAND_DISPLAY under
    // Wayland, $DISPLAY under X11 (without its screen number), and $XDG_SESSION_ID, or where that is
    // not set the kernel's login session of this process (/proc/self/sessionid).
    static QString handOverKey(const QString& platformName, const QProcessEnvironment& environment);
    // <name>-<digest of key>.socket: a name of fixed length, whatever the display's name holds.
    static QString socketFileName(const QString& name, const QString& key);
    // <runtime folder>/socketFileName(name, key), the runtime folder being the user's own.
    static QString defaultSocketPath(const QString& name, const QString& key);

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
