#pragma once
// The main window's controller: it owns the window and its content controller (ViewController,
// whose view is the window's content). When its window has loaded it
// registers with the application delegate as its main window's controller; gives the window its look:
// hidden title over a transparent title bar and content under it where the window system allows
// it (see platform/ui/WindowAppearance.h), movable by its background, 800 x 600, centred; and it
// becomes the window's delegate. Where the window system composites when it is made, the window is
// translucent, so that the skin's material can show the desktop behind it.
//
// Full screen: however the window enters it or leaves it (the command, the window system's own
// means), the content controller is told (willEnterFull / willExitFull), and Escape leaves it.
//
// Ownership: the window and the content controller live as long as this controller; the content
// controller goes first (it stops the preview before the window's widgets go). Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QShortcut;
class ViewController;

class WindowController : public QObject {
    Q_OBJECT
public:
    explicit WindowController(std::unique_ptr<ViewController> contentViewController, QObject* parent = nullptr);
    ~WindowController() override;

    QWidget* window() const { return m_window.get(); }
    ViewController* contentViewController() const { return m_contentViewController.get(); }

    // Sent once the window has loaded (by the interface definition's loader).
    void windowDidLoad();
    // Window-delegate message: the window has entered full screen. Nothing to do.
    void windowDidEnterFullScreen(QObject* notification);
    // Window-delegate message: the window is closing; a running export is cancelled.
    void windowWillClose(QObject* notification);

    void showWindow();

    // Puts the window in full screen, or takes it out of it; maximised before, maximised after.
    void toggleFullScreen();

    // The object the window reports to (its delegate), as recorded on the window.
    static QObject* windowDelegate(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowStateChanged(Qt::WindowStates oldState);

    std::unique_ptr<QWidget> m_window;
    // Escape, while the window is in full screen only: elsewhere the key is the focused widget's.
    QPointer<QShortcut> m_leaveFullScreen;
    std::unique_ptr<ViewController> m_contentViewController;
};
