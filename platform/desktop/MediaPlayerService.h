#pragma once
// The media-player interface of the session bus (MPRIS 2: org.mpris.MediaPlayer2 and its .Player),
// through which desktop shells, media keys and their applets play, pause, skip, seek, set the
// volume and open addresses. The bus name is org.mpris.MediaPlayer2.<name>, or
// <name>.instance<pid> when another process holds that one.
//
// What the player does is the owner's: the controls are callbacks, and the state shown (playing or
// paused, the current address, its length, the position and the volume) is read from it at each
// question. The owner has no change signals of its own to offer, so the service compares that state
// a few times a second and announces what changed the way the interface prescribes:
// org.freedesktop.DBus.Properties.PropertiesChanged for every changed property but Position, and
// Seeked when the position jumped (by a seek of the bus, the window or its keys) rather than ran on.
// Calls of the bus announce their own changes at once.
//
// The current track's id (mpris:trackid) changes whenever the current address does, so that a
// SetPosition meant for the video before is recognised as stale and ignored. Without a session bus
// nothing is registered and isRegistered() answers false.
//
// Ownership: the adaptors and the timer are children of this object, and the bus name and object
// are released when it goes. Main thread only: the bus's calls are delivered on the thread of this
// object.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform::desktop {

struct MediaPlayerControls {
    std::function<void()> playPause;
    std::function<void()> next;
    std::function<void()> raise;
    // Moves the position by offsetSeconds (negative: back), kept within the video by the owner.
    std::function<void(double offsetSeconds)> seekBy;
    // Sets the sound's volume, 0 (silent) to 1 (full).
    std::function<void(double volume)> setVolume;
    // Opens an address handed over by the bus (OpenUri) whose scheme is one of uriSchemes.
    std::function<void(const QString& uri)> openUri;
    QStringList uriSchemes;
    std::function<bool()> isPlaying;
    // The current address; empty when nothing is open.
    std::function<QUrl()> currentUrl;
    std::function<double()> durationSeconds;
    std::function<double()> positionSeconds;
    std::function<double()> volume;
};

class MediaPlayerService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    MediaPlayerService(const QString& name, const QString& identity, const QString& desktopEntry,
                       MediaPlayerControls controls, QObject* parent = nullptr);
    ~MediaPlayerService() override;

    bool isRegistered() const { return m_registered; }
    const QString& serviceName() const { return m_serviceName; }
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    // How often the owner's state is compared with what was last announced.
    static constexpr int changeCheckIntervalMs = 250;

    const QString& identity() const { return m_identity; }
    const QString& desktopEntry() const { return m_desktopEntry; }
    const MediaPlayerControls& controls() const { return m_controls; }

    // For the adaptors: answers the bus call being delivered with an error instead of its reply.
    void refuseCall(const QString& errorName, const QString& message) { sendErrorReply(errorName, message); }

private:
    QString m_identity;
    QString m_desktopEntry;
    MediaPlayerControls m_controls;
    QString m_serviceName;
    bool m_registered = false;
};

} // namespace platform::desktop
