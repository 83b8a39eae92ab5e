// The desktop's entry points where a session bus and perhaps a system tray are what the desktop
// offers (Linux and the other freedesktop.org systems).
#include "shell/DesktopIntegration.h"

#include "platform/desktop/MediaPlayerService.h"
#include "platform/media/Player.h"
#include "shell/AppDelegate.h"
#include "shell/Application.h"
#include "shell/viewcontroller/ViewController.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

DesktopIntegration::DesktopIntegration(AppDelegate& delegate)
{
    platform::desktop::MediaPlayerControls controls;
    controls.playPause = [&delegate] { delegate.playOrPause(nullptr); };
    controls.next = [&delegate] { delegate.nextVideo(nullptr); };
    controls.raise = [&delegate] { delegate.showMoxPlayer(nullptr); };
    controls.openUri = [&delegate](const QUrl& url) { delegate.applicationOpenFile(url.toLocalFile()); };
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
