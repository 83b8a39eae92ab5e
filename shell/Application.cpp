#include "shell/Application.h"

#include "platform/desktop/SingleInstance.h"
#include "platform/gpu/OpenGLDefaults.h"
#include "platform/media/FFmpegLog.h"
#include "platform/log/Log.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/DesktopIntegration.h"
#include "shell/MainMenu.h"
#include "shell/MainStoryboard.h"
#include "shell/Translations.h"
#include "shell/WindowController.h"

#include <QApplication>
#include <QIcon>
#include <QProcessEnvironment>

namespace {

// Settings land in ~/.config/velmora/velmora.conf and data in ~/.local/share/velmora: with no
// organisation name, the settings' folder is named after the organisation's domain, and the data
// folder after the application alone.
void setApplicationNames()
{
    QApplication::setApplicationName(QStringLiteral("velmora"));
    // The name the desktop shows for the window, whose own title is hidden.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QString());
    QApplication::setOrganizationDomain(QStringLiteral("velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    QApplication::setWindowIcon(applicationIcon());
}

} // namespace

QIcon applicationIcon()
{
    return QIcon::fromTheme(QString::fromLatin1(applicationId),
                            QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(applicationId))));
}

int runApplication(int argc, char** argv)
{
    platform::media::routeFfmpegLog();
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    setApplicationNames();
    const InterfaceLanguage language;
    const QStringList arguments = CommandLine::parse(app);

    // A second launch on the same display, in the same login session, hands its arguments to the
    // window already open there and ends.
    using platform::desktop::SingleInstance;
    SingleInstance instance(SingleInstance::defaultSocketPath(
        QStringLiteral("velmora"), SingleInstance::handOverKey(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment())));
    if (instance.sendToRunningInstance(arguments))
        return 0;
    QString error;
    if (!instance.listen(&error))
        platform::systemLog(platform::logDesktop(), QStringLiteral("Later launches will open their own window: %1").arg(error));

    AppDelegate delegate;
    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    delegate.applicationWillFinishLaunching();

    // The main window from the interface definition "Main"; it registers with the delegate.
    std::unique_ptr<WindowController> mainWindowController =
        MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    MainMenu::install(mainWindowController->window(), delegate);
    // The launch's own requests wait for the end of launching.
    CommandLine::deliver(delegate, arguments);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     [&delegate](const QStringList& forwarded) {
                         if (forwarded.isEmpty())
                             delegate.showMoxPlayer(nullptr);
                         CommandLine::deliver(delegate, forwarded);
                     });
    const DesktopIntegration desktop(delegate);

    mainWindowController->showWindow();
    delegate.applicationDidFinishLaunching();
    const int code = app.exec();
    mainWindowController.reset();
    return code;
}
