#pragma once
// The media-player interface of the session bus (MPRIS 2: org.mpris.MediaPlayer2 and its .Player),
// through which desktop shells, media keys and their applets play, pause and skip. The bus name is
// org.mpris.MediaPlayer2.<name>, or <name>.instance<pid> when another process holds that one.
//
// What the player does is the owner's: the controls are callbacks, and the state shown (playing or
// paused, the current address and length) is read from it at each question. Without a session bus
// nothing is registered and isRegistered() answers false.
//
// Ownership: the adaptors are children of this object, and the bus name and object are released
// when it goes. Main thread only: the bus's calls are delivered on the thread of this object.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform::desktop {

struct MediaPlayerControls {
    std::function<void()> playPause;
    std::function<void()> next;
    std::function<void()> raise;
    // Opens an address handed over by the bus (OpenUri).
    std::function<void(const QUrl&)> openUri;
    std::function<bool()> isPlaying;
    // The current address; empty when nothing is open.
    std::function<QUrl()> currentUrl;
    std::function<double()> durationSeconds;
};

class MediaPlayerService : public QObject {
    Q_OBJECT
public:
    MediaPlayerService(const QString& name, const QString& identity, const QString& desktopEntry,
                       MediaPlayerControls controls, QObject* parent = nullptr);
    ~MediaPlayerService() override;

    bool isRegistered() const { return m_registered; }
    const QString& serviceName() const { return m_serviceName; }
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    const QString& identity() const { return m_identity; }
    const QString& desktopEntry() const { return m_desktopEntry; }
    const MediaPlayerControls& controls() const { return m_controls; }

private:
    QString m_identity;
    QString m_desktopEntry;
    MediaPlayerControls m_controls;
    QString m_serviceName;
    bool m_registered = false;
};

} // namespace platform::desktop
