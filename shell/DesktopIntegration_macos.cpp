// The desktop's entry points on macOS: the dock menu.
#include "shell/DesktopIntegration.h"

#include "shell/AppDelegate.h"

#include <QMenu>
#include <QSystemTrayIcon>

DesktopIntegration::DesktopIntegration(AppDelegate& delegate)
    : m_menu(delegate.applicationDockMenu())
{
    m_menu->setAsDockMenu();
}

DesktopIntegration::~DesktopIntegration() = default;

QString DesktopIntegration::mediaPlayerServiceName() const
{
    return QString();
}
