// The desktop's entry points where a session bus and perhaps a system tray are what the desktop
// offers (Linux and the other freedesktop.org systems).
#include "shell/DesktopIntegration.h"

#include "platform/desktop/MediaPlayerService.h"
#include "platform/media/Player.h"
#include "shell/AppDelegate.h"
#include "shell/Application.h"
#include "shell/viewcontroller/ViewController.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>
#include <cmath>

namespace {

// The sound keys' own presses towards volume, as many as bring the level nearer: the level is then
// one the keys reach, and the window treats it as theirs.
void setVolumeByPresses(AppDelegate& delegate, double volume)
{
    const auto level = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc && vc->player() ? double(vc->player()->volume()) : -1.0;
    };
    // A full sweep of the range takes far fewer presses; the bound only guards against a level that
    // never settles.
    for (int press = 0; press < 100; ++press) {
        const double before = level();
        if (before < 0.0 || before == volume)
            return;
        const bool up = volume > before;
        up ? delegate.soundPlus(nullptr) : delegate.soundReduction(nullptr);
        const double after = level();
        if (std::abs(after - volume) < std::abs(before - volume))
            continue;
        // This press went past the level asked for, or the range ends here: take it back.
        if (after != before)
            up ? delegate.soundReduction(nullptr) : delegate.soundPlus(nullptr);
        return;
    }
}

// An address handed over by the bus, opened as the command line opens its arguments: a file as the
// file manager's open request, a link of the application's scheme as its URL event; a web address
// as such a link opens its own (the link itself can name plain http only).
void openAddress(AppDelegate& delegate, const QString& uri)
{
    if (AppDelegate::isURLEventText(uri)) {
        delegate.handleAppleEventWithReplyEvent(uri);
        return;
    }
    const QUrl url(uri);
    if (url.isLocalFile()) {
        if (const QString path = url.toLocalFile(); !path.isEmpty())
            delegate.applicationOpenFile(QDir::cleanPath(path));
        return;
    }
    if (url.host().isEmpty())
        return;
    if (ViewController* vc = delegate.rootVC())
        vc->lsViewGetFileURL(url);
    delegate.showMoxPlayer(nullptr);
}

} // namespace

DesktopIntegration::DesktopIntegration(AppDelegate& delegate)
{
    // Every control goes through the commands the window's menu and keys use, so that the bus can
    // do nothing the window would refuse, and what it changes the window shows as its own.
    platform::desktop::MediaPlayerControls controls;
    controls.playPause = [&delegate] { delegate.playOrPause(nullptr); };
    controls.next = [&delegate] { delegate.nextVideo(nullptr); };
    controls.raise = [&delegate] { delegate.showMoxPlayer(nullptr); };
    controls.seekBy = [&delegate](double offsetSeconds) {
        if (ViewController* vc = delegate.rootVC())
            vc->progressWithTime(qint64(std::llround(offsetSeconds * 1000.0)));
    };
    controls.setVolume = [&delegate](double volume) { setVolumeByPresses(delegate, volume); };
    controls.uriSchemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), AppDelegate::urlScheme};
    controls.openUri = [&delegate](const QString& uri) { openAddress(delegate, uri); };
    controls.isPlaying = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc && vc->player() && vc->player()->rate() != 0.0f;
    };
    controls.currentUrl = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc ? vc->currentURL() : QUrl();
    };
    controls.durationSeconds = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc ? vc->durationTime() : 0.0;
    };
    controls.positionSeconds = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc && vc->player() ? vc->player()->currentTime().seconds() : 0.0;
    };
    controls.volume = [&delegate] {
        const ViewController* vc = delegate.rootVC();
        return vc && vc->player() ? double(vc->player()->volume()) : 1.0;
    };
    m_mediaPlayer = std::make_unique<platform::desktop::MediaPlayerService>(
        QStringLiteral("velmora"), QStringLiteral("Velmora"), QString::fromLatin1(applicationId), std::move(controls));
    if (QApplication::windowIcon().isNull())
        return;

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = delegate.applicationDockMenu();
    m_tray = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    m_tray->setToolTip(QStringLiteral("Velmora"));
    m_tray->setContextMenu(m_menu.get());
    QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, &delegate, [&delegate](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            delegate.showMoxPlayer(nullptr);
    });
    m_tray->show();
}

DesktopIntegration::~DesktopIntegration()
{
    // The tray icon lets go of its menu before the menu goes.
    m_tray.reset();
    m_menu.reset();
    m_mediaPlayer.reset();
}

QString DesktopIntegration::mediaPlayerServiceName() const
{
    const auto* service = static_cast<const platform::desktop::MediaPlayerService*>(m_mediaPlayer.get());
    return service && service->isRegistered() ? service->serviceName() : QString();
}
