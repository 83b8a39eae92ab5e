// AppDelegate: the menu and dock commands. Most are forwarded by name to the main window's content
// controller (skipped while it is unset); bringing the window forward and the help page are the
// delegate's own.
#include "shell/AppDelegate.h"

#include "platform/ui/AlertSheet.h"
#include "shell/Translations.h"
#include "shell/WindowController.h"
#include "shell/viewcontroller/ViewController.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

void AppDelegate::openFile(QObject*)
{
    // The open dialog is told who asked: the delegate, not the menu item.
    if (m_rootVC)
        m_rootVC->openFile(this);
}

void AppDelegate::deleteAllRecords(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->clearAll(sender);
}

void AppDelegate::playOrPause(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->play(sender);
}

void AppDelegate::nextVideo(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->next(sender);
}

void AppDelegate::setSkin(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->handleToolBox(sender);
}

void AppDelegate::showRightView(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->showOrHidePlaylist(sender);
}

void AppDelegate::soundReduction(QObject*)
{
    if (m_rootVC)
        m_rootVC->volumeDown();
}

void AppDelegate::soundPlus(QObject*)
{
    if (m_rootVC)
        m_rootVC->volumeUp();
}

void AppDelegate::backToTenSeconds(QObject*)
{
    if (m_rootVC)
        m_rootVC->progressWithTime(-10000);
}

void AppDelegate::ForwardTenSeconds(QObject*)
{
    if (m_rootVC)
        m_rootVC->progressWithTime(10000);
}

void AppDelegate::cutVideo(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->cutVideoTool(sender);
}

void AppDelegate::showFilters(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->showOrHiddenFilterListView(sender);
}

void AppDelegate::saveVideo(QObject* sender)
{
    if (m_rootVC)
        m_rootVC->outputVideo(sender);
}

void AppDelegate::showMoxPlayer(QObject*)
{
    bringMainWindowToFront();
}

void AppDelegate::toggleFullScreen(QObject*)
{
    if (m_mainWindowController)
        m_mainWindowController->toggleFullScreen();
}

QUrl AppDelegate::helpAddress()
{
    // Only a web page: any other kind of address in the setting gives the default.
    const QUrl address(QSettings().value(helpAddressKey, defaultHelpAddress).toString(), QUrl::StrictMode);
    const bool webPage = address.isValid() && !address.host().isEmpty()
        && (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"));
    return webPage ? address : QUrl(defaultHelpAddress);
}

void AppDelegate::moxPlayerHelp(QObject*)
{
    const QUrl address = helpAddress();
    if (QDesktopServices::openUrl(address))
        return;
    // No browser to hand it to (none installed, none the desktop names): the command would do
    // nothing at all, so the address is shown, to be opened by hand.
    QWidget* window = m_mainWindowController ? m_mainWindowController->window() : nullptr;
    // The address on a line of its own, whole, and selectable so that it can be copied.
    QMessageBox* box = platform::ui::showAlertSheet(window, tr("找不到可以打开帮助页面的浏览器,请手动打开：\n%1").arg(address.toString()));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

std::unique_ptr<QMenu> AppDelegate::applicationDockMenu()
{
    auto menu = std::make_unique<QMenu>();
    QAction* playPause = menu->addAction(localizedString("Play/Pause"));
    connect(playPause, &QAction::triggered, this, [this, playPause] { playOrPause(playPause); });
    QAction* next = menu->addAction(localizedString("Next"));
    connect(next, &QAction::triggered, this, [this, next] { nextVideo(next); });
    return menu;
}
