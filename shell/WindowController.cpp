#include "shell/WindowController.h"

#include "platform/ui/Compositing.h"
#include "platform/ui/WindowAppearance.h"
#include "shell/AppDelegate.h"
#include "shell/viewcontroller/ViewController.h"

#include <QAbstractButton>
#include <QEvent>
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

QObject* WindowController::windowDelegate(const QWidget* window)
{
    return window ? window->property(delegateProperty).value<QObject*>() : nullptr;
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose(m_window.get());
    if (watched == m_window.get() && event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (m_window->isFullScreen() && !(change->oldState() & Qt::WindowFullScreen))
            windowDidEnterFullScreen(m_window.get());
    }
    return QObject::eventFilter(watched, event);
}
