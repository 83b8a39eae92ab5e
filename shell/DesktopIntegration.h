#pragma once
// The desktop's own ways to reach a running player besides its window, each sending the dock
// menu's two commands (play or pause, next video) to the application delegate:
// - on macOS, the dock menu (the delegate's applicationDockMenu);
// - elsewhere, the media-player interface of the session bus (media keys, shell applets), which
//   also seeks, sets the volume and opens addresses through the window's own commands, and, where
//   the desktop has a system tray, a tray icon whose menu is the dock menu.
// One source file per platform, chosen by the build.
//
// Ownership: made after the main window and destroyed before the delegate; owns its menu, its tray
// icon and its bus service. Main thread only.

#include <QObject>
#include <QString>
#include <memory>

class AppDelegate;
class QMenu;
class QSystemTrayIcon;

class DesktopIntegration {
public:
    explicit DesktopIntegration(AppDelegate& delegate);
    ~DesktopIntegration();
    DesktopIntegration(const DesktopIntegration&) = delete;
    DesktopIntegration& operator=(const DesktopIntegration&) = delete;

    // The bus name of the media-player interface; empty where there is none (no session bus, macOS).
    QString mediaPlayerServiceName() const;
    // The tray icon (null where the desktop has no tray) and the dock's or tray's menu.
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    QMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    // The bus service where the platform has one.
    std::unique_ptr<QObject> m_mediaPlayer;
};
