#include "platform/desktop/MediaPlayerService.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QVariantMap>

namespace platform::desktop {

namespace {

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
    bool canRaise() const { return bool(m_service->controls().raise); }
    bool hasTrackList() const { return false; }
    QString identity() const { return m_service->identity(); }
    QString desktopEntry() const { return m_service->desktopEntry(); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise()
    {
        if (m_service->controls().raise)
            m_service->controls().raise();
    }
    void Quit() {}

private:
    MediaPlayerService* m_service;
};

// org.mpris.MediaPlayer2.Player: play, pause, next and what is playing.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit PlayerAdaptor(MediaPlayerService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }
    QString playbackStatus() const
    {
        const MediaPlayerControls& c = m_service->controls();
        if (!c.currentUrl || c.currentUrl().isEmpty())
            return QStringLiteral("Stopped");
        return c.isPlaying && c.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    qlonglong position() const { return 0; }
    bool canGoNext() const { return bool(m_service->controls().next); }
    bool yes() const { return true; }
    bool no() const { return false; }
    QVariantMap metadata() const
    {
        const MediaPlayerControls& c = m_service->controls();
        const QUrl url = c.currentUrl ? c.currentUrl() : QUrl();
        if (url.isEmpty())
            return {};
        QVariantMap map;
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/velmora/track/current"))));
        map.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
        map.insert(QStringLiteral("xesam:title"), url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString());
        if (c.durationSeconds && c.durationSeconds() > 0)
            map.insert(QStringLiteral("mpris:length"), qlonglong(c.durationSeconds() * 1e6));
        return map;
    }

public Q_SLOTS:
    void PlayPause() { call(m_service->controls().playPause); }
    void Next() { call(m_service->controls().next); }
    void Previous() {}
    void Play()
    {
        if (playbackStatus() == QLatin1String("Paused"))
            call(m_service->controls().playPause);
    }
    void Pause()
    {
        if (playbackStatus() == QLatin1String("Playing"))
            call(m_service->controls().playPause);
    }
    void Stop() { Pause(); }
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString& uri)
    {
        const QUrl url(uri);
        // Only files: the bus is the user's, but an address is no business of a media key.
        if (url.isLocalFile() && m_service->controls().openUri)
            m_service->controls().openUri(url);
    }

private:
    static void call(const std::function<void()>& control)
    {
        if (control)
            control();
    }
    MediaPlayerService* m_service;
};

} // namespace

MediaPlayerService::MediaPlayerService(const QString& name, const QString& identity, const QString& desktopEntry,
                                       MediaPlayerControls controls, QObject* parent)
    : QObject(parent)
    , m_identity(identity)
    , m_desktopEntry(desktopEntry)
    , m_controls(std::move(controls))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        systemLog(logDesktop(), QStringLiteral("Media-player interface: %1 is taken on the session bus").arg(objectPath));
        return;
    }
    const QString base = QStringLiteral("org.mpris.MediaPlayer2.") + name;
    for (const QString& candidate : {base, base + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus.registerService(candidate)) {
            m_serviceName = candidate;
            m_registered = true;
            return;
        }
    }
    bus.unregisterObject(objectPath);
    systemLog(logDesktop(), QStringLiteral("Media-player interface: no bus name could be had for %1").arg(base));
}

MediaPlayerService::~MediaPlayerService()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(objectPath);
}

} // namespace platform::desktop

#include "MediaPlayerService.moc"
