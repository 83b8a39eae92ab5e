#include "shell/WindowController.h"

#include "platform/ui/Compositing.h"
#include "platform/ui/WindowAppearance.h"
#include "shell/AppDelegate.h"
#include "shell/viewcontroller/ViewController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {
constexpr const char* delegateProperty = "velmoraWindowDelegate";
}

WindowController::WindowController(std::unique_ptr<ViewController> contentViewController, QObject* parent)
    : QObject(parent)
    , m_window(std::make_unique<QWidget>())
    , m_contentViewController(std::move(contentViewController))
{
    m_window->setObjectName(QStringLiteral("mainWindow"));
    // Before its native window exists: where the window system composites, the skin's material
    // shows the desktop through the window.
    platform::ui::makeTranslucentWhereComposited(m_window.get());
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_contentViewController)
        layout->addWidget(m_contentViewController->view());
    m_leaveFullScreen = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    m_leaveFullScreen->setObjectName(QStringLiteral("leaveFullScreenShortcut"));
    m_leaveFullScreen->setEnabled(false);
    connect(m_leaveFullScreen, &QShortcut::activated, this, [this] {
        if (m_window->isFullScreen())
            toggleFullScreen();
    });
}

WindowController::~WindowController()
{
    m_contentViewController.reset();
    m_window.reset();
}

void WindowController::windowDidLoad()
{
    QWidget* window = m_window.get();
    if (AppDelegate* delegate = AppDelegate::applicationDelegate())
        delegate->setMainWindowController(this);
    // As in every media player, the window's buttons take no keyboard focus: the keys (space above
    // all) belong to the menu's commands, not to the button clicked last.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    platform::ui::setTitlebarAppearsTransparent(window, true);
    platform::ui::setTitleVisibility(window, platform::ui::TitleVisibility::Hidden);
    using namespace platform::ui;
    setStyleMask(window, Titled | Closable | Miniaturizable | Resizable | FullSizeContentView);
    setMovableByWindowBackground(window, true);
    window->setProperty(delegateProperty, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    setFrame(window, QRect(0, 0, 800, 600));
    centerWindow(window);
}

void WindowController::windowDidEnterFullScreen(QObject*)
{
}

void WindowController::windowWillClose(QObject*)
{
    // Closing the window quits the application: an export still running is cancelled, not left
    // to finish (or half-finish) behind it.
    if (m_contentViewController)
        m_contentViewController->cancelRunningExport();
}

void WindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowController::toggleFullScreen()
{
    m_window->setWindowState(m_window->windowState() ^ Qt::WindowFullScreen);
}

void WindowController::windowStateChanged(Qt::WindowStates oldState)
{
    const bool wasFullScreen = oldState & Qt::WindowFullScreen;
    const bool isFullScreen = m_window->windowState() & Qt::WindowFullScreen;
    if (wasFullScreen == isFullScreen)
        return;
    m_leaveFullScreen->setEnabled(isFullScreen);
    if (isFullScreen)
        windowDidEnterFullScreen(m_window.get());
    // The content controller collapses its control bar a while after entering and brings it back
    // on leaving, whoever changed the window's state: the command, or the window system's own.
    if (!m_contentViewController)
        return;
    if (isFullScreen)
        m_contentViewController->willEnterFull(m_window.get());
    else
        m_contentViewController->willExitFull(m_window.get());
}

QObject* WindowController::windowDelegate(const QWidget* window)
{
    return window ? window->property(delegateProperty).value<QObject*>() : nullptr;
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose(m_window.get());
    if (watched == m_window.get() && event->type() == QEvent::WindowStateChange)
        windowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
    return QObject::eventFilter(watched, event);
}
