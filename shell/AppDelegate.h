#pragma once
// The application delegate: the launch sequence, the two ways a video arrives from outside (the
// file manager's open request and the URL event of the application's own scheme), and the menu and
// dock commands, which it forwards to the main window's content controller (AppDelegate+commands.cpp).
//
// How the desktop's requests reach it: a path on the command line (or forwarded by a second launch,
// or a QFileOpenEvent carrying a local file) is an open request, applicationOpenFile; a text of the
// application's scheme ("velm:...") on the command line, forwarded, or carried by a QFileOpenEvent
// is a URL event, handleAppleEventWithReplyEvent.
//
// Ownership: one delegate per application, made before the main window and destroyed after it; it
// records itself on the application object (applicationDelegate()) for the window controllers that
// register with it. It owns nothing: the main window's controller and its content controller are
// held weakly and skipped when unset (before the end of launching, or once they are gone).
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QMenu;
class ViewController;
class WindowController;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The application's own URL scheme: four letters, since the URL event drops five characters
    // (the scheme and its colon).
    static inline const QString urlScheme = QStringLiteral("velm");

    // Records itself as the application's delegate.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate recorded on the application object; null when there is none.
    static AppDelegate* applicationDelegate();

    // ---- launching and requests from outside ----
    // Starts listening for the desktop's open events (QFileOpenEvent) on the application object.
    void applicationWillFinishLaunching();
    // Takes the main window's content controller, sizes and centres the window and opens the
    // pending address when the video-type check accepts it.
    void applicationDidFinishLaunching();
    // Opens path (always answers true, whether or not it turns out to be a video).
    bool applicationOpenFile(const QString& path);
    void addURLToDataBaseWithURL(const QString& path);
    // A URL event; urlText is its direct object, null when it has none.
    void handleAppleEventWithReplyEvent(const QString& urlText);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // True when text is a URL event of the application's own scheme rather than a path.
    static bool isURLEventText(const QString& text);

    // ---- menu and dock commands (AppDelegate+commands.cpp); sender is the menu item ----
    void openFile(QObject* sender);
    void deleteAllRecords(QObject* sender);
    void playOrPause(QObject* sender);
    void nextVideo(QObject* sender);
    void setSkin(QObject* sender);
    void showRightView(QObject* sender);
    void soundReduction(QObject* sender);
    void soundPlus(QObject* sender);
    void backToTenSeconds(QObject* sender);
    void ForwardTenSeconds(QObject* sender);
    void showMoxPlayer(QObject* sender);
    void moxPlayerHelp(QObject* sender);
    // Full screen on and off for the main window (the window's own business, as bringing it forward).
    void toggleFullScreen(QObject* sender);
    // The window's trim, filter and save buttons, for the keyboard (the buttons take no focus).
    void cutVideo(QObject* sender);
    void showFilters(QObject* sender);
    void saveVideo(QObject* sender);
    // A new menu at every call: "Play/Pause" and "Next", sending playOrPause and nextVideo.
    std::unique_ptr<QMenu> applicationDockMenu();
    // The help page: the setting "helpAddress", an https address by default.
    static QUrl helpAddress();
    static inline const QString helpAddressKey = QStringLiteral("helpAddress");
    static inline const QString defaultHelpAddress = QStringLiteral("https://velmora.org");

    // ---- fields ----
    bool isReady() const { return m_isReady; }
    void setIsReady(bool value) { m_isReady = value; }
    WindowController* mainWindowController() const;
    void setMainWindowController(WindowController* controller);
    ViewController* rootVC() const;
    void setRootVC(ViewController* controller);
    const QString& pendingURL() const { return m_pendingURL; }
    void setPendingURL(const QString& text) { m_pendingURL = text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the main window, raised and active (the application has no activation of its own).
    void bringMainWindowToFront();

    bool m_isReady = false;
    QPointer<WindowController> m_mainWindowController;
    QPointer<ViewController> m_rootVC;
    QString m_pendingURL;
    // The pending text came from a URL event: a web address's remainder, not a path.
    bool m_pendingIsWebAddress = false;
};
