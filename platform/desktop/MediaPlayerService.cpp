/*
 * Two adaptors on the service object expose the root and player interfaces, and each property is
 * read from the owner's callbacks at the moment it is asked for. PlayerAdaptor::announceChanges is
 * the single change detector. The timer calls it, and so does every bus call that alters state. It
 * snapshots every player property but Position, compares that with the previous snapshot, and
 * sends PropertiesChanged. It detects a jump by projecting the position remembered at the last
 * check. The constructor exports the object before claiming a bus name, and withdraws the object
 * again when no name can be had.
 */
#include "platform/desktop/MediaPlayerService.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaProperty>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::desktop {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A jump of the position by more than this against where running on would have taken it is a seek.
constexpr qlonglong seekToleranceUs = 500'000;

// Non-finite seconds give 0, since llround has no defined result for them; for example, 1.5 s
// gives 1500000.
qlonglong microseconds(double seconds)
{
    return std::isfinite(seconds) ? qlonglong(std::llround(seconds * 1e6)) : 0;
}

// org.mpris.MediaPlayer2: the application as a whole.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit RootAdaptor(MediaPlayerService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }
    bool canQuit() const { return false; }
    // Raising is offered only when the owner supplied a raise callback.
    bool canRaise() const { return bool(m_service->controls().raise); }
    bool hasTrackList() const { return false; }
    QString identity() const { return m_service->identity(); }
    QString desktopEntry() const { return m_service->desktopEntry(); }
    // Schemes are advertised only when openUri is set, matching what OpenUri accepts.
    QStringList supportedUriSchemes() const { return m_service->controls().openUri ? m_service->controls().uriSchemes : QStringList(); }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise()
    {
        if (m_service->controls().raise)
            m_service->controls().raise();
    }
    // CanQuit is false, so a Quit call does nothing.
    void Quit() {}

private:
    MediaPlayerService* m_service;
};

// org.mpris.MediaPlayer2.Player: play, pause, next, seeking, the volume and what is playing.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    // One rate only: a rate asked for is ignored, as the interface allows.
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canSeek)
    Q_PROPERTY(bool CanPlay READ hasTrack)
    Q_PROPERTY(bool CanPause READ hasTrack)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit PlayerAdaptor(MediaPlayerService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }

    QString playbackStatus() const
    {
        // No current address means Stopped; with an address, a missing isPlaying callback counts
        // as Paused.
        if (!hasTrack())
            return QStringLiteral("Stopped");
        const MediaPlayerControls& c = m_service->controls();
        return c.isPlaying && c.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const
    {
        const MediaPlayerControls& c = m_service->controls();
        // Full volume is reported when the owner gives no volume callback.
        return c.volume ? c.volume() : 1.0;
    }
    void setVolume(double volume)
    {
        const MediaPlayerControls& c = m_service->controls();
        // Non-finite requests are dropped. Other requests are clamped, so 1.7 sets 1.0, and the
        // change is announced at once.
        if (!c.setVolume || !std::isfinite(volume))
            return;
        c.setVolume(std::clamp(volume, 0.0, 1.0));
        announceChanges();
    }
    qlonglong position() const
    {
        const MediaPlayerControls& c = m_service->controls();
        // Reports 0 without a track, so a position left over from a closed video is never shown.
        return hasTrack() && c.positionSeconds ? microseconds(c.positionSeconds()) : 0;
    }
    qlonglong length() const
    {
        const MediaPlayerControls& c = m_service->controls();
        return c.durationSeconds ? microseconds(c.durationSeconds()) : 0;
    }
    bool canGoNext() const { return bool(m_service->controls().next); }
    bool hasTrack() const { return !currentUrl().isEmpty(); }
    // Previous goes back to the start of the video (there is no list to go back in), so it can
    // whenever seeking can.
    bool canSeek() const { return hasTrack() && length() > 0 && bool(m_service->controls().seekBy); }
    bool canControl() const { return true; }

    QVariantMap metadata() const
    {
        const QUrl url = currentUrl();
        if (url.isEmpty())
            return {};
        QVariantMap map;
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
        map.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
        // Local files are titled by their file name, and other addresses by their whole text.
        map.insert(QStringLiteral("xesam:title"), url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString());
        // The length key is left out when the length is unknown or 0.
        if (const qlonglong us = length(); us > 0)
            map.insert(QStringLiteral("mpris:length"), us);
        return map;
    }

    // Compares every property but Position with what was last announced, and announces the
    // changes; a position that jumped is announced with Seeked.
    void announceChanges()
    {
        QVariantMap now;
        const QMetaObject* meta = metaObject();
        // Starting at propertyOffset skips QObject's own properties, so only this interface's
        // properties are compared.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Position is left out because it changes constantly; its jumps are sent as Seeked
            // instead.
            if (qstrcmp(property.name(), "Position") != 0)
                now.insert(QString::fromLatin1(property.name()), property.read(this));
        }
        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (m_announced.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        // Both flags must be taken before the snapshot and the track are replaced below.
        const bool sameTrack = m_announcedTrack == trackId();
        const bool firstCheck = m_announced.isEmpty();
        m_announced = now;
        m_announcedTrack = trackId();
        // The first check only records a baseline, and nothing is announced for it.
        if (!changed.isEmpty() && !firstCheck) {
            QDBusMessage signal = QDBusMessage::createSignal(MediaPlayerService::objectPath, propertiesInterface,
                                                             QStringLiteral("PropertiesChanged"));
            signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
            QDBusConnection::sessionBus().send(signal);
        }

        const qlonglong at = position();
        if (!firstCheck && sameTrack && m_checked.isValid()) {
            // This is the position expected had playback simply run on. For example: remembered
            // 10000000 µs, playing, 250 ms elapsed gives 10250000. A reading of 12000000 then
            // differs by 1750000, which is more than 500000, so Seeked is emitted.
            const qlonglong ranOn = m_checkedPosition + (m_checkedPlaying ? m_checked.nsecsElapsed() / 1000 : 0);
            if (std::llabs(at - ranOn) > seekToleranceUs)
                Q_EMIT Seeked(at);
        }
        // Re-anchors at every check, so drift is measured over a single interval only.
        rememberPosition(at);
    }

Q_SIGNALS:
    void Seeked(qlonglong Position);

public Q_SLOTS:
    void PlayPause()
    {
        // call skips a missing callback, but the state is still compared afterwards.
        call(m_service->controls().playPause);
        announceChanges();
    }
    void Next()
    {
        call(m_service->controls().next);
        announceChanges();
    }
    // Back to the start of the video.
    void Previous()
    {
        // Without seek support, Previous does nothing.
        if (canSeek())
            seekTo(0);
    }
    void Play()
    {
        // Toggles only from Paused, so Play while playing or stopped does nothing.
        if (playbackStatus() == QLatin1String("Paused"))
            PlayPause();
    }
    void Pause()
    {
        if (playbackStatus() == QLatin1String("Playing"))
            PlayPause();
    }
    // Paused at the start: the next Play begins the video again.
    void Stop()
    {
        // Pauses first and then seeks to 0; without seek support only the pause happens.
        Pause();
        Previous();
    }
    // Relative, in microseconds; past the end of the video it is a Next, as the interface says.
    void Seek(qlonglong offset)
    {
        if (!canSeek())
            return;
        // For example, at 5000000 µs with an offset of -8000000 the target is -3000000, which is
        // clamped to 0 below. A target beyond the length becomes Next instead.
        const qlonglong target = position() + offset;
        if (target > length()) {
            Next();
            return;
        }
        seekTo(std::max<qlonglong>(target, 0));
    }
    // Absolute, for the track named; a call for another track (the one before) or a position
    // outside the video is ignored.
    void SetPosition(const QDBusObjectPath& track, qlonglong at)
    {
        // trackId() renumbers if the address changed since the caller read Metadata, so the
        // caller's id no longer matches.
        if (!canSeek() || track != trackId() || at < 0 || at > length())
            return;
        seekTo(at);
    }
    void OpenUri(const QString& uri)
    {
        const MediaPlayerControls& c = m_service->controls();
        const QUrl url(uri);
        // Schemes match case-insensitively. A refused call gets a NotSupported error through the
        // service's bus context in place of a reply.
        if (!c.openUri || !url.isValid() || !c.uriSchemes.contains(url.scheme(), Qt::CaseInsensitive)) {
            m_service->refuseCall(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                  QStringLiteral("%1 is no address of a kind %2 opens").arg(uri, m_service->identity()));
            return;
        }
        c.openUri(uri);
        announceChanges();
    }

private:
    QUrl currentUrl() const
    {
        const MediaPlayerControls& c = m_service->controls();
        return c.currentUrl ? c.currentUrl() : QUrl();
    }

    // A new id for every address in turn: /org/velmora/track/<n>, never under /org/mpris, as the
    // interface reserves that.
    QDBusObjectPath trackId() const
    {
        const QUrl url = currentUrl();
        // The fields are mutable so that const getters can renumber. The number rises the first
        // time each change of address is seen, so going back to an earlier address still gets a
        // new id.
        if (url != m_trackUrl) {
            m_trackUrl = url;
            ++m_trackNumber;
        }
        return QDBusObjectPath(QStringLiteral("/org/velmora/track/%1").arg(m_trackNumber));
    }

    void seekTo(qlonglong target)
    {
        // seekBy is relative, so the absolute target is turned into its difference from the
        // current position, in seconds.
        m_service->controls().seekBy(double(target - position()) / 1e6);
        const qlonglong at = position();
        // The position is re-read and re-anchored before announcing, so announceChanges does not
        // report the same jump as a second Seeked.
        rememberPosition(at);
        Q_EMIT Seeked(at);
        announceChanges();
    }

    void rememberPosition(qlonglong at)
    {
        m_checkedPosition = at;
        m_checkedPlaying = playbackStatus() == QLatin1String("Playing");
        m_checked.start();
    }

    static void call(const std::function<void()>& control)
    {
        if (control)
            control();
    }

    MediaPlayerService* m_service;
    // Holds the address that the current track number belongs to.
    mutable QUrl m_trackUrl;
    mutable quint64 m_trackNumber = 0;
    // Holds the last snapshot of the properties; it is empty until the first check.
    QVariantMap m_announced;
    QDBusObjectPath m_announcedTrack;
    // Started at each remembered position; it is invalid until the first check.
    QElapsedTimer m_checked;
    qlonglong m_checkedPosition = 0;
    bool m_checkedPlaying = false;
};

} // namespace

MediaPlayerService::MediaPlayerService(const QString& name, const QString& identity, const QString& desktopEntry,
                                       MediaPlayerControls controls, QObject* parent)
    : QObject(parent)
    , m_identity(identity)
    , m_desktopEntry(desktopEntry)
    , m_controls(std::move(controls))
{
    // Without a session bus nothing is created, and isRegistered stays false.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Both adaptors are children of this object. Exporting with ExportAdaptors publishes them, so
    // they must exist before registerObject.
    new RootAdaptor(this);
    auto* player = new PlayerAdaptor(this);
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        systemLog(logDesktop(), QStringLiteral("Media-player interface: %1 is taken on the session bus").arg(objectPath));
        return;
    }
    const QString base = QStringLiteral("org.mpris.MediaPlayer2.") + name;
    // The plain name is tried first, then a name carrying the process id, such as
    // org.mpris.MediaPlayer2.<name>.instance4242.
    for (const QString& candidate : {base, base + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus.registerService(candidate)) {
            m_serviceName = candidate;
            m_registered = true;
            break;
        }
    }
    if (!m_registered) {
        // Withdrawing the object leaves nothing exported when no name is had.
        bus.unregisterObject(objectPath);
        systemLog(logDesktop(), QStringLiteral("Media-player interface: no bus name could be had for %1").arg(base));
        return;
    }
    // This first call only sets the baseline; from then on the timer compares every
    // changeCheckIntervalMs.
    player->announceChanges();
    auto* check = new QTimer(this);
    connect(check, &QTimer::timeout, player, &PlayerAdaptor::announceChanges);
    check->start(changeCheckIntervalMs);
}

MediaPlayerService::~MediaPlayerService()
{
    // Only a registered service holds a name and an object to release.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(objectPath);
}

} // namespace platform::desktop

#include "MediaPlayerService.moc"
