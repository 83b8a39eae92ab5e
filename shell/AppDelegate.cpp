// AppDelegate: the launch sequence, the file manager's open request and the URL event.
#include "shell/AppDelegate.h"

#include "engine/VideoFilterType.h"
#include "platform/ui/WindowAppearance.h"
#include "shell/LSApplication.h"
#include "shell/WindowController.h"
#include "shell/viewcontroller/ViewController.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QWidget>

namespace {

constexpr const char* delegateProperty = "velmoraApplicationDelegate";

// A web address that can be opened: well formed and naming a host.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty();
}

QUrl webAddressFor(const QString& remainder)
{
    return QUrl(QStringLiteral("http://") + remainder, QUrl::StrictMode);
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(delegateProperty, QVariant::fromValue<QObject*>(this));
}

AppDelegate::~AppDelegate()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->property(delegateProperty).value<QObject*>() == this)
        app->setProperty(delegateProperty, QVariant());
}

AppDelegate* AppDelegate::applicationDelegate()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app ? qobject_cast<AppDelegate*>(app->property(delegateProperty).value<QObject*>()) : nullptr;
}

WindowController* AppDelegate::mainWindowController() const
{
    return m_mainWindowController;
}

void AppDelegate::setMainWindowController(WindowController* controller)
{
    m_mainWindowController = controller;
}

ViewController* AppDelegate::rootVC() const
{
    return m_rootVC;
}

void AppDelegate::setRootVC(ViewController* controller)
{
    m_rootVC = controller;
}

bool AppDelegate::isURLEventText(const QString& text)
{
    return text.startsWith(urlScheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

void AppDelegate::applicationWillFinishLaunching()
{
    // Open events (a file or a URL of our scheme handed over by the desktop) come to the
    // application object; they are delivered from here on.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void AppDelegate::applicationDidFinishLaunching()
{
    setRootVC(m_mainWindowController ? m_mainWindowController->contentViewController() : nullptr);
    if (QWidget* window = m_mainWindowController ? m_mainWindowController->window() : nullptr) {
        if (!(m_rootVC && m_rootVC->isFullScreen()))
            platform::ui::setFrame(window, QRect(0, 0, 800, 600));
        platform::ui::centerWindow(window);
    }
    if (m_pendingURL.isEmpty())
        return;
    // A URL event's remainder is a web address: it is opened as one (a file address made from it
    // would name a file that does not exist). Either way the type check decides first.
    const QString checked = m_pendingIsWebAddress ? webAddressFor(m_pendingURL).path() : m_pendingURL;
    if (VideoFilterType::filterURLs(QStringList{checked}).size() != 1)
        return;
    LSApplication::share().setIsDoubleClickOpen(true);
    // A file handed over before there was a controller missed the playlist: it joins it now, as
    // one handed over later does.
    if (!m_pendingIsWebAddress)
        addURLToDataBaseWithURL(m_pendingURL);
    const QUrl address = m_pendingIsWebAddress ? webAddressFor(m_pendingURL) : QUrl::fromLocalFile(m_pendingURL);
    if (m_rootVC)
        m_rootVC->lsViewGetFileURL(address);
    m_pendingURL.clear();
    m_pendingIsWebAddress = false;
}

bool AppDelegate::applicationOpenFile(const QString& path)
{
    addURLToDataBaseWithURL(path);
    m_pendingURL = path;
    m_pendingIsWebAddress = false;
    // No type check here: the open operation applies its own.
    if (m_rootVC)
        m_rootVC->lsViewGetFileURL(QUrl::fromLocalFile(path));
    bringMainWindowToFront();
    return true;
}

void AppDelegate::addURLToDataBaseWithURL(const QString& path)
{
    LSApplication::share().setFilePaths(QStringList{path});
    if (m_rootVC)
        m_rootVC->playlistDataAddToDatabase();
}

void AppDelegate::handleAppleEventWithReplyEvent(const QString& urlText)
{
    m_isReady = true;
    // The scheme and its colon, then "http//", are cut off: a shorter text holds no address.
    if (urlText.size() < 11)
        return;
    QString remainder = urlText.mid(5);
    if (remainder.startsWith(QLatin1String("http//")))
        remainder = remainder.mid(6);
    if (remainder == QLatin1String("open_without_gui"))
        return;
    const QUrl address = webAddressFor(remainder);
    // Refused quietly, like a refused file: nothing of it is kept.
    if (!isWebAddress(address))
        return;
    m_pendingURL = remainder;
    m_pendingIsWebAddress = true;
    if (m_rootVC)
        m_rootVC->lsViewGetFileURL(address);
    bringMainWindowToFront();
}

void AppDelegate::bringMainWindowToFront()
{
    QWidget* window = m_mainWindowController ? m_mainWindowController->window() : nullptr;
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // A sheet or dialog still open blocks the window: it goes back above the window, or the window
    // would take no click while the one thing that answers lies hidden behind it.
    QWidget* active = QApplication::activeModalWidget();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top != active && top->isVisible() && top->isModal())
            top->raise();
    }
    if (active && active != window) {
        active->raise();
        active->activateWindow();
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        auto* open = static_cast<QFileOpenEvent*>(event);
        const QUrl url = open->url();
        if (url.isLocalFile())
            applicationOpenFile(url.toLocalFile());
        else if (isURLEventText(url.toString()))
            handleAppleEventWithReplyEvent(url.toString());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
